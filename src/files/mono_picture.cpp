/*
 * Keeps one bit per pixel in packed rows and checks the size before allocating anything. SetBlack
 * is the one place that sets bits, and it goes through Inside, so the padding past the width stays
 * 0; BlackCount and the defaulted equality, which look at whole bytes, depend on that.
 */
#include "files/mono_picture.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace vantora {
namespace {

void CheckSize(int width, int height) {
  if (width < 0 || height < 0) {
    throw std::invalid_argument("A picture cannot be " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels");
  }
  if (!MonoPicture::Fits(width, height)) {
    throw std::length_error("A picture of " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels is too large");
  }
}

}  // namespace

MonoPicture::MonoPicture(int width, int height) {
  CheckSize(width, height);
  width_ = width;
  height_ = height;
  // BytesPerRow reads width_, so the sizes have to be stored first. A 10 x 3 picture takes 2 bytes
  // per row, 6 in all.
  bits_.assign(static_cast<std::size_t>(BytesPerRow()) * static_cast<std::size_t>(height_), 0);
}

void MonoPicture::Resize(int width, int height) {
  if (width == width_ && height == height_) return;
  // Built aside: if the constructor throws, this picture still has its old size and pixels.
  MonoPicture resized(width, height);
  resized.PaintBlackFrom(*this);
  *this = std::move(resized);
}

void MonoPicture::FillWhite() { std::fill(bits_.begin(), bits_.end(), std::uint8_t{0}); }

void MonoPicture::SetBlack(int x, int y) {
  if (Inside(x, y)) bits_[ByteIndex(x, y)] |= Bit(x);
}

bool MonoPicture::IsBlack(int x, int y) const { return Inside(x, y) && (bits_[ByteIndex(x, y)] & Bit(x)) != 0; }

std::size_t MonoPicture::BlackCount() const {
  std::size_t count = 0;
  for (const std::uint8_t byte : bits_) count += static_cast<std::size_t>(std::popcount(byte));
  return count;
}

void MonoPicture::PaintBlackFrom(const MonoPicture& other) {
  const int rows = std::min(height_, other.height_);
  const int columns = std::min(width_, other.width_);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      if (other.IsBlack(x, y)) SetBlack(x, y);
    }
  }
}

}  // namespace vantora
