/*
 * Switches transfer mode on and off and passes status text to the file writers' ShowStatus.
 */
#include "protocol/transfer.h"

#include "link/tti92.h"
#include "protocol/transfer_view.h"

namespace vantora {

void TransferMode(TransferContext& context, bool on) {
  // Switching off leaves the flag alone, so an abort raised during the transfer outlasts it.
  if (on) context.link.AbortRequested = false;
  context.view.SetTransferMode(on);
}

// The explicit conversion picks the other overload; passing the context itself would recurse.
void ShowStatus(TransferContext& context, const std::string& text) { ShowStatus(FileWriterContext(context), text); }

}  // namespace vantora
