#pragma once

namespace vantora {

struct TransferContext;
class ScreenPicture;

// Asks the calculator for its display and draws it into the picture (the work of the
// screenshot page's "&Grab!" button). True when the whole picture arrived.
bool ReceiveScreenshot(TransferContext& context, ScreenPicture& picture);

}  // namespace vantora
