#include "cli/console_view.h"

#include <ostream>
#include <string_view>

#include "cli/escaped_text.h"
#include "cli/plain_messages.h"
#include "protocol/transfer.h"

namespace vantora {

// Progress is of the moment: a line that ends is cleared, so the lines that stay on the
// terminal are the results and the errors.
ConsoleView::~ConsoleView() {
  if (progress_line_open_) messages_ << "\r\033[K" << std::flush;
}

void ConsoleView::EndProgressLine() {
  if (!progress_line_open_) return;
  messages_ << "\r\033[K";
  progress_line_open_ = false;
}

void ConsoleView::SetStatusText(const std::string& text) {
  status_ = text;
  if (!show_progress_) return;
  if (text == kIdleStatus) {
    // The work is over: its last progress line ("Closing files") goes, so nothing stale stays.
    if (progress_line_open_) messages_ << "\r\033[K" << std::flush;
    progress_line_open_ = false;
    return;
  }
  messages_ << "\r\033[K" << TerminalLine(text) << std::flush;
  progress_line_open_ = true;
}

void ConsoleView::AddReportLine(const std::string& line) {
  std::optional<std::string> plain = PlainReportLine(line);
  if (!plain) return;
  constexpr std::string_view kSaved = "The received variable(s) was saved into ";
  if (!saved_what_.empty() && plain->starts_with(kSaved)) {
    *plain = "The " + saved_what_ + " was saved into " + plain->substr(kSaved.size());
  }
  EndProgressLine();
  messages_ << TerminalText(*plain) << '\n';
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
  messages_ << "\r\033[K" << TerminalLine(status_) << ' ' << percent << '%' << std::flush;
  progress_line_open_ = true;
}

}  // namespace vantora
