#pragma once

namespace vantora {

struct TransferContext;
class ScreenPicture;

enum class ScreenshotResult {
  Failed,            // the error has been reported; the rows drawn so far stay
  Whole,             // every byte arrived and the checksum matches
  ChecksumMismatch,  // every byte arrived but the checksum does not match: it may be damaged
};

inline constexpr const char* kScreenshotMayBeDamaged =
    "A screenshot was grabbed, but its checksum did not match: the picture may be damaged.";

// Asks the calculator for its display and draws it into the picture (the work of the
// screenshot page's "&Grab!" button).
ScreenshotResult ReceiveScreenshot(TransferContext& context, ScreenPicture& picture);

}  // namespace vantora
