/*
 * Reads variable files, backups, Flash applications and screen pictures into the simulator's own
 * types. Each file is loaded whole, and content that does not fit its format is reported as a
 * SimError. Variable and backup files share ReadEntries, which checks the signature and returns
 * the entry table; the callers then check the data blocks the entries point at. Pictures go
 * through DecodeScreen, which tells raw, PBM and BMP content apart by size and first bytes, and
 * come out as one bit per pixel, set for dark. Nothing is kept between calls.
 */
#include "sim/sim_files.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace vantora::sim {

namespace {

constexpr std::size_t kSignatureSize = 8;
// The family's signatures: the TI-92's, the TI-89's (and Titanium's), the TI-92 Plus's (and
// Voyage 200's), and the Voyage 200's own.
constexpr std::array<const char*, 4> kSignatures{"**TI92**", "**TI89**", "**TI92P*", "**V200**"};
constexpr std::size_t kDefaultFolderAt = 0x0A;
constexpr std::size_t kEntryCountAt = 0x3A;
constexpr std::size_t kEntryTableAt = 0x3C;
// Four bytes of offset, eight of name, the type, the attribute and two more bytes that are not
// read here.
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kNameSize = 8;
// Shortest file that still counts as a TI-92 file at all.
constexpr std::size_t kMinimumFileSize = 53;

Bytes ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SimError("cannot read " + file.string() + ": " + std::strerror(errno));
  Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Reaching the end of the file does not set this state, only a real read error does. An empty
  // file passes here and is turned down by the callers' format checks.
  if (in.bad()) throw SimError("cannot read " + file.string());
  return bytes;
}

// Does no bounds check: the caller must know that four bytes exist at this place. The casts come
// before the shifts so that the top byte is not shifted into the sign of an int.
std::uint32_t Le32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t Le16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// A name field: only the zero bytes at its end are padding.
std::string FixedName(const Bytes& bytes, std::size_t at) {
  // Counts down from eight, so a full name needs no zero at its end, a zero between two characters
  // stays part of the name, and a field of zeros gives an empty string.
  std::size_t length = kNameSize;
  while (length > 0 && bytes[at + length - 1] == 0) --length;
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// One row of the entry table together with the offset that follows it. Offsets count from the
// start of the file and are not yet checked when ReadEntries returns them.
struct Entry {
  std::size_t offset;
  std::string name;
  std::uint8_t type;
  std::uint8_t attribute;   // the byte after the type
  std::size_t next_offset;  // the following entry's offset, or the end offset after the last
};

// Needs at least eight bytes, so it is called only after ReadEntries has accepted the file.
bool IsTi92File(const Bytes& bytes) {
  return std::equal(kSignatures[0], kSignatures[0] + kSignatureSize, bytes.begin());
}

// Header and entry table of a TI-92 file; anything else is an error.
std::vector<Entry> ReadEntries(const Bytes& bytes, const std::string& what) {
  // The size is tested first because the comparison reads eight bytes without looking at the end.
  const bool signed_ok =
      bytes.size() >= kMinimumFileSize && std::any_of(kSignatures.begin(), kSignatures.end(), [&](const char* signature) {
        return std::equal(signature, signature + kSignatureSize, bytes.begin());
      });
  if (!signed_ok) throw SimError(what + " is not a variable file of the TI-92 family");
  // 16 bits: a group of 300 variables is not one of 44.
  const std::size_t count = Le16(bytes, kEntryCountAt);
  // The table, the end offset and the 0xA5 0x5A marker.
  if (bytes.size() < kEntryTableAt + kEntrySize * count + 6) {
    // Two entries, for example, need 60 + 32 + 6 = 98 bytes.
    throw SimError(what + " is cut short in its entry table");
  }
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kEntryTableAt + kEntrySize * i;
    // The last field is read from the start of the next row. For the last entry that is the end
    // offset behind the table, which the size check above has included.
    entries.push_back({Le32(bytes, at), FixedName(bytes, at + 4), bytes[at + 12], bytes[at + 13],
                       Le32(bytes, at + kEntrySize)});
    if (entries.back().name.empty()) {
      throw SimError(what + ": entry " + std::to_string(i + 1) + " has no name");
    }
  }
  return entries;
}

// Luminance below one half of full white, in thousandths of a 0..255 channel.
bool IsDark(unsigned red, unsigned green, unsigned blue) {
  // The weights add up to 1000, so white is 255000 and half of it 127500. Grey 127 gives 127000
  // and is dark, grey 128 gives 128000 and is not; full green, at 149685, is light, while full
  // red, at 76245, is dark.
  return 299 * red + 587 * green + 114 * blue < 127'500;
}

void SetPixel(Screen& screen, std::size_t x, std::size_t y) {
  // A row is 240 / 8 = 30 bytes with the leftmost pixel in the highest bit: x = 10, y = 2 sets
  // 0x20 in byte 61. Bits are only ever set, so the screen must start out as zeros.
  screen[y * (kScreenWidth / 8) + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
}

void CheckScreenSize(long width, long height, const char* format) {
  // Pictures are not scaled or cropped. Both decoders call this before touching pixels, and their
  // loops then run over the screen's constants instead of the size in the file.
  if (width != static_cast<long>(kScreenWidth) || height != static_cast<long>(kScreenHeight)) {
    throw SimError(std::string("the ") + format + " picture is " + std::to_string(width) + " x " +
                   std::to_string(height) + " pixels; the screen is 240 x 128");
  }
}

// Reads the header tokens of a PBM file: skips white space and comments.
class PbmHeader {
 public:
  // Keeps a reference, so the bytes must outlive this object.
  explicit PbmHeader(const Bytes& bytes) : bytes_(bytes) {}

  long Number() {
    SkipSpace();
    long value = 0;
    std::size_t digits = 0;
    // Nine digits at most, so the value cannot overflow even a 32-bit long: 999999999 is below
    // 2147483647.
    while (pos_ < bytes_.size() && std::isdigit(bytes_[pos_]) != 0 && digits < 9) {
      value = value * 10 + (bytes_[pos_++] - '0');
      ++digits;
    }
    if (digits == 0) throw SimError("the PBM picture has a damaged header");
    return value;
  }
  // The next pixel digit of a plain (P1) picture.
  std::optional<bool> Bit() {
    // White space is optional between pixels, so "0110" and "0 1 1 0" read the same. The end of
    // the data is returned as no value, which lets DecodePbm report a picture that is too short.
    SkipSpace();
    if (pos_ >= bytes_.size()) return std::nullopt;
    const std::uint8_t c = bytes_[pos_++];
    if (c != '0' && c != '1') throw SimError("the PBM picture has a pixel that is not 0 or 1");
    return c == '1';
  }
  std::size_t Position() const { return pos_; }

 private:
  void SkipSpace() {
    while (pos_ < bytes_.size()) {
      // Stops at the line break, which the next pass skips as white space.
      if (bytes_[pos_] == '#') {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
      } else if (std::isspace(bytes_[pos_]) != 0) {
        ++pos_;
      } else {
        return;
      }
    }
  }

  const Bytes& bytes_;
  // Starts behind the two characters of the "P1" or "P4" mark.
  std::size_t pos_ = 2;
};

Screen DecodePbm(const Bytes& bytes) {
  // Relies on DecodeScreen having seen "P1" or "P4"; what is not plain is treated as packed.
  const bool plain = bytes[1] == '1';
  PbmHeader header(bytes);
  const long width = header.Number();
  const long height = header.Number();
  CheckScreenSize(width, height, "PBM");
  Screen screen{};
  if (plain) {
    for (std::size_t y = 0; y < kScreenHeight; ++y) {
      for (std::size_t x = 0; x < kScreenWidth; ++x) {
        const std::optional<bool> bit = header.Bit();
        if (!bit) throw SimError("the PBM picture ends before its last pixel");
        // In a PBM picture 1 is black, the same sense as a set bit on the screen, so nothing is
        // inverted.
        if (*bit) SetPixel(screen, x, y);
      }
    }
    return screen;
  }
  // One white-space byte ends the header; the rows follow packed as the screen packs them.
  const std::size_t end_of_header = header.Position();
  if (end_of_header >= bytes.size() || std::isspace(bytes[end_of_header]) == 0) {
    throw SimError("the PBM picture has a damaged header");
  }
  // Exactly one byte is skipped here, not a run of white space: the first pixel byte may itself
  // have the value of a blank or a line break.
  const std::size_t start = end_of_header + 1;
  if (bytes.size() < start + kScreenBytes) throw SimError("the PBM picture ends before its last row");
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), kScreenBytes, screen.begin());
  return screen;
}

// One colour channel through a bit mask, scaled to 0..255.
unsigned Channel(std::uint32_t pixel, std::uint32_t mask) {
  // The mask must not be zero, or the division below would be by zero; DecodeBmp turns such masks
  // away. With the mask 0xF800 the shift is 11 and the full value 31, so a channel value of 31
  // becomes 255 and 16 becomes 131.
  const int shift = std::countr_zero(mask);
  const std::uint32_t full = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255u / full);
}

Screen DecodeBmp(const Bytes& bytes) {
  // The file header's 14 bytes and the smallest info header's 12.
  if (bytes.size() < 26) throw SimError("the BMP picture is cut short in its header");
  const std::size_t pixels_at = Le32(bytes, 10);
  const std::size_t info_size = Le32(bytes, 14);
  long width = 0;
  long height = 0;
  unsigned bits = 0;
  std::uint32_t compression = 0;
  std::size_t palette_count = 0;
  std::size_t palette_entry = 4;
  // The short header has unsigned 16-bit sizes and palette entries of three bytes instead of four.
  // It has no compression or palette count field, so those stay 0.
  if (info_size == 12) {
    width = Le16(bytes, 18);
    height = Le16(bytes, 20);
    bits = Le16(bytes, 24);
    palette_entry = 3;
  } else if (info_size >= 40 && bytes.size() >= 54) {
    // Read as signed numbers, because a negative height is how a BMP says that its first row is
    // the top one.
    width = static_cast<std::int32_t>(Le32(bytes, 18));
    height = static_cast<std::int32_t>(Le32(bytes, 22));
    bits = Le16(bytes, 28);
    compression = Le32(bytes, 30);
    palette_count = Le32(bytes, 46);
  } else {
    throw SimError("the BMP picture has a header of an unknown kind");
  }
  // Noted before the next line drops the sign.
  const bool top_down = height < 0;
  height = height < 0 ? -height : height;
  CheckScreenSize(width, height, "BMP");
  if (bits != 1 && bits != 24 && bits != 32) {
    throw SimError("the BMP picture has " + std::to_string(bits) +
                   " bits per pixel; only 1, 24 and 32 are read");
  }
  // Bit fields are how many programs write plain 32-bit pictures; they compress nothing.
  const bool bitfields = compression == 3 && bits == 32;
  if (compression != 0 && !bitfields) throw SimError("the BMP picture is compressed");

  // The layout when the file gives no masks: blue in the lowest byte, then green, then red, with
  // the top byte ignored.
  std::uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  if (bitfields) {
    if (bytes.size() < 66) throw SimError("the BMP picture is cut short in its header");
    // The three masks for red, green and blue start right behind the first 40 bytes of the info
    // header: 14 + 40 = 54, and they end at 66.
    for (std::size_t i = 0; i < 3; ++i) masks[i] = Le32(bytes, 54 + 4 * i);
    if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0) {
      throw SimError("the BMP picture has an empty colour mask");
    }
  }

  bool dark_index[2] = {false, false};
  if (bits == 1) {
    // A count of 0 means the full palette for this depth, which is two colours at 1 bit.
    if (palette_count == 0) palette_count = 2;
    const std::size_t palette_at = 14 + info_size;
    if (palette_count < 2 || bytes.size() < palette_at + 2 * palette_entry) {
      throw SimError("the BMP picture has no two-colour palette");
    }
    for (std::size_t i = 0; i < 2; ++i) {
      const std::size_t at = palette_at + i * palette_entry;
      // Palette entries are stored blue, green, red. Judging the colours themselves makes a
      // picture come out right whichever of the two indexes is the black one.
      dark_index[i] = IsDark(bytes[at + 2], bytes[at + 1], bytes[at]);
    }
  }

  // Rows are padded to a multiple of four bytes. 240 pixels take 30 bytes at 1 bit and are padded
  // to 32; at 24 bits they take 720 and at 32 bits 960, with no padding.
  const std::size_t stride = (kScreenWidth * bits + 31) / 32 * 4;
  // The offset is compared first, so the subtraction cannot wrap around, and one test then covers
  // the rows of all three depths.
  if (pixels_at > bytes.size() || bytes.size() - pixels_at < stride * kScreenHeight) {
    throw SimError("the BMP picture ends before its last row");
  }
  Screen screen{};
  for (std::size_t y = 0; y < kScreenHeight; ++y) {
    // Unless the height was negative, the bottom row is stored first, so y = 0 reads stored row
    // 127.
    const std::size_t row = pixels_at + stride * (top_down ? y : kScreenHeight - 1 - y);
    for (std::size_t x = 0; x < kScreenWidth; ++x) {
      bool dark = false;
      if (bits == 1) {
        dark = dark_index[(bytes[row + x / 8] >> (7 - x % 8)) & 1];
      } else if (bits == 24) {
        const std::size_t at = row + 3 * x;
        dark = IsDark(bytes[at + 2], bytes[at + 1], bytes[at]);
      } else {
        const std::uint32_t pixel = Le32(bytes, row + 4 * x);
        dark = IsDark(Channel(pixel, masks[0]), Channel(pixel, masks[1]), Channel(pixel, masks[2]));
      }
      if (dark) SetPixel(screen, x, y);
    }
  }
  return screen;
}

}  // namespace

VariableFileContent ReadVariableFile(const std::filesystem::path& file) {
  const Bytes bytes = ReadWholeFile(file);
  const std::string what = file.string();
  const std::vector<Entry> entries = ReadEntries(bytes, what);
  const bool ti92 = IsTi92File(bytes);

  VariableFileContent content;
  const std::string default_folder = FixedName(bytes, kDefaultFolderAt);
  // Stays empty until the first folder entry; from then on the latest folder entry holds for the
  // variables after it.
  std::optional<std::string> folder;
  const auto use_folder = [&](const std::string& name) {
    // Lists a folder once, in the order of first use, whether it came from a folder entry or from
    // a variable.
    if (std::find(content.folders.begin(), content.folders.end(), name) == content.folders.end()) {
      content.folders.push_back(name);
    }
  };
  for (const Entry& entry : entries) {
    if (entry.type == kTypeFolder) {
      folder = entry.name;
      // Done here as well, so a folder with no variables behind it is still listed.
      use_folder(entry.name);
      continue;
    }
    if (entry.type == kTypeBackup) throw SimError(what + " is a backup file, not a variable file");
    // Four zero bytes, the big-endian length, the data and a checksum.
    if (entry.offset > bytes.size() || bytes.size() - entry.offset < 8) {
      // The 8 bytes asked for are those around the data, so even an empty variable must have them.
      // The offset is compared before it is subtracted, which keeps the difference from wrapping.
      throw SimError(what + ": the data of " + entry.name + " lies outside the file");
    }
    // High byte first: 01 2C means 300 bytes of data, in a block of 308.
    const std::size_t length =
        static_cast<std::size_t>(bytes[entry.offset + 4]) << 8 | bytes[entry.offset + 5];
    if (bytes.size() - entry.offset - 8 < length) {
      throw SimError(what + ": the data of " + entry.name + " runs past the end of the file");
    }
    const auto data = bytes.begin() + static_cast<std::ptrdiff_t>(entry.offset + 6);
    // The latest folder entry comes first, then the default folder of the header, then "main".
    const std::string into =
        folder.value_or(default_folder.empty() ? std::string("main") : default_folder);
    use_folder(into);
    // The TI-92 has no archive, and its files keep nothing in that byte.
    VarAttribute attribute = VarAttribute::None;
    // Both 2 and 3 mean archived and 1 means locked; another value leaves the variable without an
    // attribute.
    if (!ti92 && (entry.attribute == 2 || entry.attribute == 3)) attribute = VarAttribute::Archived;
    if (!ti92 && entry.attribute == 1) attribute = VarAttribute::Locked;
    content.variables.push_back(
        {into, entry.name, entry.type, Bytes(data, data + static_cast<std::ptrdiff_t>(length)), attribute});
  }
  return content;
}

Bytes ReadBackupFile(const std::filesystem::path& file) {
  const Bytes bytes = ReadWholeFile(file);
  const std::string what = file.string();
  const std::vector<Entry> entries = ReadEntries(bytes, what);
  // Takes the first backup entry and passes over entries of other types.
  const auto backup = std::find_if(entries.begin(), entries.end(),
                                   [](const Entry& entry) { return entry.type == kTypeBackup; });
  if (backup == entries.end()) throw SimError(what + " holds no backup");
  // The block runs up to the next offset and ends with its 2-byte checksum.
  if (backup->next_offset > bytes.size() || backup->offset > backup->next_offset ||
      backup->next_offset - backup->offset < 2) {
    throw SimError(what + ": the backup's data block does not fit the file");
  }
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(backup->offset);
  // The block has no length field, so the two offsets give the size: 82 and 184 make a block of
  // 102 bytes, and 100 remain without the checksum.
  return Bytes(begin, begin + static_cast<std::ptrdiff_t>(backup->next_offset - backup->offset - 2));
}

std::vector<SimApplication> ReadFlashApplications(const std::filesystem::path& file, std::uint8_t device) {
  constexpr std::size_t kHeader = 78;
  const Bytes bytes = ReadWholeFile(file);
  const std::string what = file.string();
  const std::string signature = "**TIFL**";
  std::vector<SimApplication> apps;
  // The file is a chain of parts, each a header of 78 bytes and then as many data bytes as the
  // header says.
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes.size() - at < kHeader || !std::equal(signature.begin(), signature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
      throw SimError(what + ": not a Flash file (a part without its **TIFL** header)");
    }
    const std::size_t length = static_cast<std::size_t>(bytes[at + 74]) | static_cast<std::size_t>(bytes[at + 75]) << 8 |
                               static_cast<std::size_t>(bytes[at + 76]) << 16 |
                               static_cast<std::size_t>(bytes[at + 77]) << 24;
    // The check above made sure that a whole header is left, so this subtraction cannot go below
    // zero.
    if (length > bytes.size() - at - kHeader) throw SimError(what + ": a part is cut short");
    // Applies to each part, also to those that are not applications, so one part for another
    // device fails the whole file.
    if (bytes[at + 48] != device) throw SimError(what + ": the file is for another calculator");
    if (bytes[at + 49] == kTypeApplication) {
      // The byte at 16 counts the characters of the name. The limit of 8 keeps the name in bytes
      // 17 to 24, inside the header, whatever that count says.
      const std::size_t name_length = std::min<std::size_t>(bytes[at + 16], 8);
      const auto name = bytes.begin() + static_cast<std::ptrdiff_t>(at + 17);
      const auto data = bytes.begin() + static_cast<std::ptrdiff_t>(at + kHeader);
      apps.push_back({std::string(name, name + static_cast<std::ptrdiff_t>(name_length)),
                      Bytes(data, data + static_cast<std::ptrdiff_t>(length))});
    }
    // Moves on by at least 78 bytes, so even a part without data cannot hold the loop in place.
    // Parts of other types are passed over here.
    at += kHeader + length;
  }
  // Also reached for an empty file, for which the loop does not run at all.
  if (apps.empty()) throw SimError(what + " holds no Flash application");
  return apps;
}

Screen DecodeScreen(const Bytes& content) {
  // The size decides before the first bytes do, so a raw screen that happens to begin with "P4" or
  // "BM" is still read as raw. A complete PBM or BMP of 240 x 128 pixels is longer than 3840 bytes
  // because of its header.
  if (content.size() == kScreenBytes) {
    Screen screen{};
    std::copy(content.begin(), content.end(), screen.begin());
    return screen;
  }
  if (content.size() >= 2 && content[0] == 'P' && (content[1] == '1' || content[1] == '4')) {
    return DecodePbm(content);
  }
  if (content.size() >= 2 && content[0] == 'B' && content[1] == 'M') return DecodeBmp(content);
  throw SimError("not a screen: expected 3840 raw bytes, a PBM (P1 or P4) or a BMP picture");
}

Screen ReadScreenFile(const std::filesystem::path& file) {
  const Bytes bytes = ReadWholeFile(file);
  try {
    return DecodeScreen(bytes);
  } catch (const SimError& error) {
    // The decoders see only bytes, so the file's name is put in front of their message here.
    throw SimError(file.string() + ": " + error.what());
  }
}

}  // namespace vantora::sim
