/*
 * Writes a black-and-white picture as BMP or PNG, chosen by the file's extension. The encoders
 * build the whole file in memory, and the target is opened only afterwards, so an encoding error
 * leaves an existing picture alone. MonoPicture sets a bit for black while both encodings here use
 * 1 for white, so WhiteBits inverts the rows on the way. A ScreenPicture is first copied into a
 * MonoPicture and then takes the same path.
 */
#include "cli/picture_file.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "files/mono_picture.h"
#include "files/posix_file.h"
#include "protocol/screen_picture.h"

namespace vantora {

namespace {

std::runtime_error WriteFailure(const std::filesystem::path& file, const char* reason) {
  return std::runtime_error("Cannot write the picture \"" + file.string() + "\": " + reason);
}

// Lowest byte first: 62 in four bytes becomes 3E 00 00 00. `bytes` must not exceed 4, as a shift
// by 32 or more is undefined for this type.
void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Rows of the picture with a set bit for every white pixel (index 1 of a black-and-white palette).
std::vector<std::uint8_t> WhiteBits(const MonoPicture& picture) {
  const auto& black = picture.Bytes();
  std::vector<std::uint8_t> white(black.size());
  // The operator ~ works on an int, so the cast is needed to keep the low byte: 0xF0 becomes 0x0F.
  // Unused bits at the end of a row flip as well, which does not show, because readers stop at the
  // width in the header.
  std::transform(black.begin(), black.end(), white.begin(), [](std::uint8_t b) { return static_cast<std::uint8_t>(~b); });
  return white;
}

std::vector<std::uint8_t> BmpBytes(const MonoPicture& picture) {
  const auto width = static_cast<std::uint32_t>(picture.Width());
  const auto height = static_cast<std::uint32_t>(picture.Height());
  const auto row_bytes = static_cast<std::size_t>(picture.BytesPerRow());
  // Rounds up to a multiple of 4: 30 bytes become 32, and 32 stay 32.
  const std::uint32_t padded_row = (static_cast<std::uint32_t>(row_bytes) + 3u) / 4u * 4u;  // BMP rows pad to 4
  // File header, info header and two palette entries of 4 bytes: the pixels start at byte 62.
  constexpr std::uint32_t kPixelOffset = 14 + 40 + 8;
  // With rows of 30 bytes and 128 of them this is 62 + 32 * 128 = 4158.
  const std::uint32_t file_size = kPixelOffset + padded_row * height;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  PutLittleEndian(out, file_size, 4);
  PutLittleEndian(out, 0, 4);
  PutLittleEndian(out, kPixelOffset, 4);
  PutLittleEndian(out, 40, 4);  // BITMAPINFOHEADER
  PutLittleEndian(out, width, 4);
  PutLittleEndian(out, height, 4);  // positive: rows bottom up
  PutLittleEndian(out, 1, 2);
  PutLittleEndian(out, 1, 2);  // one bit per pixel
  PutLittleEndian(out, 0, 4);
  PutLittleEndian(out, padded_row * height, 4);
  // Pixels per metre across and then down, about 72 to the inch.
  PutLittleEndian(out, 2835, 4);
  PutLittleEndian(out, 2835, 4);
  // Colours used, then colours that matter: both palette entries.
  PutLittleEndian(out, 2, 4);
  PutLittleEndian(out, 2, 4);
  PutLittleEndian(out, 0x00000000, 4);  // palette: black
  PutLittleEndian(out, 0x00FFFFFF, 4);  // white
  const std::vector<std::uint8_t> white = WhiteBits(picture);
  // The test comes before the decrement, so the unsigned counter runs from height - 1 down to 0
  // without wrapping round, and the bottom row is written first.
  for (std::size_t row = height; row-- > 0;) {
    const auto begin = white.begin() + static_cast<std::ptrdiff_t>(row * row_bytes);
    out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(row_bytes));
    out.insert(out.end(), padded_row - row_bytes, 0);
  }
  return out;
}

// Where libpng puts the encoded bytes; a failed append is noted rather than thrown through C code.
struct PngSink {
  std::vector<std::uint8_t> bytes;
  bool failed = false;
};

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  try {
    sink->bytes.insert(sink->bytes.end(), data, data + length);
  } catch (...) {
    // An exception must not pass through libpng's C frames. The flag stays set even if later
    // appends succeed, so PngBytes cannot return bytes with a gap.
    sink->failed = true;
  }
}

// Needed although it does nothing: given no flush function, libpng would use its own, which takes
// the io pointer for a FILE*, and here that is a PngSink.
void FlushNothing(png_structp) {}

std::vector<std::uint8_t> PngBytes(const MonoPicture& picture, const std::filesystem::path& file) {
  PngSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Covers both failures, since `info` is null too when `png` could not be made; the destroy call
  // accepts a null `png`.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw WriteFailure(file, "out of memory");
  }
  const auto row_bytes = static_cast<std::size_t>(picture.BytesPerRow());
  std::vector<std::uint8_t> white = WhiteBits(picture);
  std::vector<png_bytep> rows;
  for (std::size_t row = 0; row < static_cast<std::size_t>(picture.Height()); ++row) {
    // These pointers go into `white`, which must be neither resized nor destroyed until
    // png_write_png has returned. PNG wants the top row first and no padding to 4 bytes.
    rows.push_back(white.data() + row * row_bytes);
  }
  // libpng reports errors by longjmp; nothing with a destructor is created after this point.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    throw WriteFailure(file, "the PNG encoder failed");
  }
  png_set_write_fn(png, &sink, &AppendPng, &FlushNothing);
  // One bit per pixel in gray, where 1 is white, so no palette is needed.
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width()), static_cast<png_uint_32>(picture.Height()), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  // Tested only after the structs are freed, so that the throw leaks nothing.
  if (sink.failed) throw WriteFailure(file, "out of memory");
  return std::move(sink.bytes);
}

// Compares in lower case, so "A.PNG" is accepted. Any other extension, or none, throws rather than
// falling back to a format.
bool IsBmp(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".bmp" && extension != ".png") {
    throw std::runtime_error("Cannot tell the picture format of \"" + file.string() + "\": use .bmp or .png.");
  }
  return extension == ".bmp";
}

}  // namespace

// Called for its exception alone; the answer is not needed.
void CheckPictureFileName(const std::filesystem::path& file) { IsBmp(file); }

void WritePictureFile(const MonoPicture& picture, const std::filesystem::path& file) {
  const bool bmp = IsBmp(file);
  if (picture.Width() == 0 || picture.Height() == 0) {
    throw std::runtime_error("Cannot write the picture \"" + file.string() + "\": it is " +
                             std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
                             " pixels, with nothing to show.");
  }
  const std::vector<std::uint8_t> bytes = bmp ? BmpBytes(picture) : PngBytes(picture, file);
  // A full disk leaves the old picture, not a cut one.
  ReplacingFileWriter out(file);
  out.Out().Write(bytes);
  out.Commit();
}

// Copies the shown area only. Just the black pixels are set, so this counts on a new MonoPicture
// starting out all white.
void WritePictureFile(const ScreenPicture& picture, const std::filesystem::path& file) {
  MonoPicture copy(picture.ShownWidth(), picture.ShownHeight());
  for (int y = 0; y < picture.ShownHeight(); ++y) {
    for (int x = 0; x < picture.ShownWidth(); ++x) {
      if (picture.IsBlack(x, y)) copy.SetBlack(x, y);
    }
  }
  WritePictureFile(copy, file);
}

}  // namespace vantora
