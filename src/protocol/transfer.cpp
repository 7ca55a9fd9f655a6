#include "protocol/transfer.h"

#include "link/exceptions.h"
#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/transfer_view.h"

namespace vantora {

void TransferMode(TransferContext& context, bool on) {
  if (on) context.link.AbortRequested = false;
  context.view.SetTransferMode(on);
}

void ShowStatus(TransferContext& context, const std::string& text) {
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

TransferModeScope::TransferModeScope(TransferContext& context) : context_(context) {
  TransferMode(context_, true);
}

TransferModeScope::~TransferModeScope() {
  try {
    TransferMode(context_, false);
  } catch (...) {
    // Leaving busy state must not mask the error that ended the transfer.
  }
}

}  // namespace vantora
