#include "cli/console_view.h"

#include <ostream>

#include "cli/escaped_text.h"
#include "protocol/transfer.h"

namespace vantora {

ConsoleView::~ConsoleView() {
  if (progress_line_open_) messages_ << '\n';
}

void ConsoleView::EndProgressLine() {
  if (!progress_line_open_) return;
  messages_ << '\n';
  progress_line_open_ = false;
}

void ConsoleView::SetStatusText(const std::string& text) {
  status_ = text;
  if (!show_progress_ || text == kIdleStatus) return;
  messages_ << "\r\033[K" << TerminalText(text) << std::flush;
  progress_line_open_ = true;
}

void ConsoleView::AddReportLine(const std::string& line) {
  EndProgressLine();
  messages_ << TerminalText(line) << '\n';
}

void ConsoleView::SetProgressMax(ProgressBar bar, std::int64_t maximum) {
  if (bar == ProgressBar::Total) total_max_ = maximum;
  if (bar == ProgressBar::Save) save_max_ = maximum;
}

void ConsoleView::SetProgressPosition(ProgressBar bar, std::int64_t position) {
  if (!show_progress_) return;
  const std::int64_t maximum = bar == ProgressBar::Total ? total_max_ : bar == ProgressBar::Save ? save_max_ : 0;
  if (maximum <= 0) return;
  const std::int64_t percent = position * 100 / maximum;
  messages_ << "\r\033[K" << TerminalText(status_) << ' ' << percent << '%' << std::flush;
  progress_line_open_ = true;
}

}  // namespace vantora
