/*
 * Gives file writers their status line, error report and a busy state tied to a scope.
 */
#include "files/file_writer_view.h"

#include <utility>

#include "link/exceptions.h"
#include "link/host_services.h"

namespace vantora {

void ShowStatus(const FileWriterContext& context, const std::string& text) {
  context.view.SetStatusText(text);
  context.host.ProcessMessages();
}

std::string ErrorReportText(const std::string& activity, const std::exception& error) {
  return "Some error occured while " + activity + "!\r\rMore info:\rErrorclass: " + ExceptionClassName(error) +
         "\rMessage: \r" + error.what();
}

void ShowErrorReport(HostServices& host, const std::string& activity, const std::exception& error) {
  host.MessageBox(ErrorReportText(activity, error), MsgIcon::Error, MsgButtons::Ok);
}

BusyScope::BusyScope(std::function<void(bool)> set_busy) : set_busy_(std::move(set_busy)) { set_busy_(true); }

BusyScope::~BusyScope() {
  try {
    Leave();
  } catch (...) {
    // Leaving busy state must not mask the error that ended the work.
  }
}

// `on_` is cleared before the callback runs, so if the callback throws from an explicit Leave(),
// the destructor finds the scope already left and does not call it a second time.
void BusyScope::Leave() {
  if (!on_) return;
  on_ = false;
  set_busy_(false);
}

}  // namespace vantora
