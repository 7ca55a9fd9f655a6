#include "cli/picture_file.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "protocol/screen_picture.h"

namespace vantora {

namespace {

constexpr int kWidth = ScreenPicture::kWidth;
constexpr int kHeight = ScreenPicture::kHeight;
constexpr int kRowBytes = ScreenPicture::kBytesPerRow;  // 30: BMP rows pad to 4, so 32 there

std::runtime_error WriteFailure(const std::filesystem::path& file, const char* reason) {
  return std::runtime_error("Cannot write the picture \"" + file.string() + "\": " + reason);
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Rows of the picture with a set bit for every white pixel (index 1 of a black-and-white palette).
std::vector<std::uint8_t> WhiteBits(const ScreenPicture& picture) {
  const auto black = picture.ToBytes();
  std::vector<std::uint8_t> white(black.size());
  std::transform(black.begin(), black.end(), white.begin(), [](std::uint8_t b) { return static_cast<std::uint8_t>(~b); });
  return white;
}

void WriteBmp(const ScreenPicture& picture, const std::filesystem::path& file) {
  constexpr int kPaddedRow = 32;
  constexpr std::uint32_t kPixelOffset = 14 + 40 + 8;
  const std::uint32_t file_size = kPixelOffset + kPaddedRow * kHeight;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  PutLittleEndian(out, file_size, 4);
  PutLittleEndian(out, 0, 4);
  PutLittleEndian(out, kPixelOffset, 4);
  PutLittleEndian(out, 40, 4);  // BITMAPINFOHEADER
  PutLittleEndian(out, kWidth, 4);
  PutLittleEndian(out, kHeight, 4);  // positive: rows bottom up
  PutLittleEndian(out, 1, 2);
  PutLittleEndian(out, 1, 2);  // one bit per pixel
  PutLittleEndian(out, 0, 4);
  PutLittleEndian(out, kPaddedRow * kHeight, 4);
  PutLittleEndian(out, 2835, 4);
  PutLittleEndian(out, 2835, 4);
  PutLittleEndian(out, 2, 4);
  PutLittleEndian(out, 2, 4);
  PutLittleEndian(out, 0x00000000, 4);  // palette: black
  PutLittleEndian(out, 0x00FFFFFF, 4);  // white
  const std::vector<std::uint8_t> white = WhiteBits(picture);
  for (int row = kHeight - 1; row >= 0; --row) {
    const auto begin = white.begin() + row * kRowBytes;
    out.insert(out.end(), begin, begin + kRowBytes);
    out.insert(out.end(), kPaddedRow - kRowBytes, 0);
  }
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  stream.close();
  if (!stream) throw WriteFailure(file, std::strerror(errno));
}

void WritePng(const ScreenPicture& picture, const std::filesystem::path& file) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "wb"), &std::fclose);
  if (!stream) throw WriteFailure(file, std::strerror(errno));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw WriteFailure(file, "out of memory");
  }
  std::vector<std::uint8_t> white = WhiteBits(picture);
  std::vector<png_bytep> rows;
  for (int row = 0; row < kHeight; ++row) rows.push_back(white.data() + row * kRowBytes);
  // libpng reports errors by longjmp; nothing with a destructor is created after this point.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    throw WriteFailure(file, "the PNG encoder failed");
  }
  png_init_io(png, stream.get());
  png_set_IHDR(png, info, kWidth, kHeight, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(stream.get()) != 0) throw WriteFailure(file, std::strerror(errno));
}

}  // namespace

void WritePictureFile(const ScreenPicture& picture, const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".bmp") {
    WriteBmp(picture, file);
  } else if (extension == ".png") {
    WritePng(picture, file);
  } else {
    throw std::runtime_error("Cannot tell the picture format of \"" + file.string() + "\": use .bmp or .png.");
  }
}

}  // namespace vantora
