/*
 * Packs the picture's pixels into a zeroed byte array, setting bits for black ones only.
 */
#include "protocol/screen_picture.h"

namespace vantora {

std::array<std::uint8_t, ScreenPicture::kImageBytes> ScreenPicture::ToBytes() const {
  std::array<std::uint8_t, kImageBytes> bytes{};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (IsBlack(x, y)) {
        // Pixel x = 10 sets 0x20 in its row's second byte.
        bytes[static_cast<std::size_t>(y * kBytesPerRow + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return bytes;
}

}  // namespace vantora
