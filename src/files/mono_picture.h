#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantora {

// A picture of white and black pixels of any size, kept in the calculator's layout:
// rows top down, each row whole bytes, the leftmost pixel in a byte's top bit.
class MonoPicture {
 public:
  // Bounds the memory a picture may take (2 MiB of bits); far above any calculator picture.
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 24;

  MonoPicture() = default;
  // All white. Negative sizes throw std::invalid_argument, more than kMaxPixels std::length_error.
  MonoPicture(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int BytesPerRow() const { return (width_ + 7) / 8; }
  static bool Fits(std::int64_t width, std::int64_t height) {
    return width >= 0 && height >= 0 && width * height <= kMaxPixels;
  }

  // Changes the size and keeps the pixels that still lie inside; new area is white.
  void Resize(int width, int height);
  void FillWhite();
  // Pixels outside the picture are ignored.
  void SetBlack(int x, int y);
  bool IsBlack(int x, int y) const;
  std::size_t BlackCount() const;
  // Paints the black pixels of `other` at the same places (those inside this picture).
  void PaintBlackFrom(const MonoPicture& other);

  // Rows top down, BytesPerRow() bytes each; bits beyond the width are 0.
  const std::vector<std::uint8_t>& Bytes() const { return bits_; }

  friend bool operator==(const MonoPicture&, const MonoPicture&) = default;

 private:
  bool Inside(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }
  std::size_t ByteIndex(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(BytesPerRow()) + static_cast<std::size_t>(x / 8);
  }
  static std::uint8_t Bit(int x) { return static_cast<std::uint8_t>(0x80u >> (x % 8)); }

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> bits_;
};

}  // namespace vantora
