#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace vantora {

// The calculator's display as a 240 x 128 picture of white and black pixels.
class ScreenPicture {
 public:
  static constexpr int kWidth = 240;
  static constexpr int kHeight = 128;
  static constexpr int kBytesPerRow = kWidth / 8;
  static constexpr int kImageBytes = kBytesPerRow * kHeight;

  void FillWhite() { black_.reset(); }
  // Pixels outside the picture are ignored.
  void SetBlack(int x, int y) {
    if (Inside(x, y)) black_.set(Index(x, y));
  }
  bool IsBlack(int x, int y) const { return Inside(x, y) && black_.test(Index(x, y)); }
  std::size_t BlackCount() const { return black_.count(); }
  // The part of the picture the calculator's screen shows, from its top-left corner: a TI-89
  // sends the whole 240 x 128 buffer and shows 160 x 100 of it.
  void SetShownSize(int width, int height) {
    shown_width_ = width > 0 && width < kWidth ? width : kWidth;
    shown_height_ = height > 0 && height < kHeight ? height : kHeight;
  }
  int ShownWidth() const { return shown_width_; }
  int ShownHeight() const { return shown_height_; }
  // The picture in the calculator's layout: rows top down, leftmost pixel in the top bit.
  std::array<std::uint8_t, kImageBytes> ToBytes() const;

 private:
  static bool Inside(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }
  static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y * kWidth + x); }

  std::bitset<kWidth * kHeight> black_;
  int shown_width_ = kWidth;
  int shown_height_ = kHeight;
};

}  // namespace vantora
