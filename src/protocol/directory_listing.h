#pragma once

namespace vantora {

struct TransferContext;

// Lists the calculator's folders and variables into the view's directory list, one
// row per variable. True when the listing ended with the calculator's EOT.
bool FetchDirectoryList(TransferContext& context);

}  // namespace vantora
