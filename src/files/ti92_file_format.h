#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/file_family.h"

namespace vantora {

// Layout of TI-92 variable, group and backup files. Header and entry table are
// little-endian; the length word inside a normal data block is big-endian, as the
// calculator sends it.
inline constexpr std::array<std::uint8_t, 8> kTi92Signature{'*', '*', 'T', 'I', '9', '2', '*', '*'};
inline constexpr std::size_t kTi92DefaultFolderOffset = 0x0A;
inline constexpr std::size_t kTi92CommentOffset = 0x12;
inline constexpr std::size_t kTi92EntryCountOffset = 0x3A;
inline constexpr std::size_t kTi92EntryTableOffset = 0x3C;
inline constexpr std::size_t kTi92EntrySize = 16;
inline constexpr std::size_t kTi92NameSize = 8;
inline constexpr std::size_t kTi92CommentSize = 40;
inline constexpr std::size_t kTi92MaxCommentLength = 34;
inline constexpr std::size_t kTi92MaxEntries = 255;
// Header, EndOffset and marker of a file without entries; the first block follows.
inline constexpr std::size_t kTi92FixedSize = 0x42;
// Files up to this size are not TI-92 files, whatever they begin with.
inline constexpr std::size_t kTi92MinimumFileSize = 53;
inline constexpr std::uint8_t kMarkerFirst = 0xA5;
inline constexpr std::uint8_t kMarkerSecond = 0x5A;
inline constexpr std::uint8_t kBackupType = 0x1D;
inline constexpr std::uint8_t kFolderType = 0x1F;

// The DATA packet that carries a variable has a 16-bit length for four bytes and the image
// (length word and data): the largest variable that can be sent at all.
inline constexpr std::size_t kTi92LargestSendableImage = 0xFFFF - 4;
// A file of the most entries, each with the largest block; anything larger is no TI-92 file.
inline constexpr std::size_t kTi92LargestFile =
    kTi92FixedSize + kTi92EntrySize * kTi92MaxEntries + kTi92MaxEntries * (4 + 2 + 0xFFFF + 2);
// A TI-92's whole memory image is far smaller (its RAM is 128 or 256 KB); a backup above this
// is not one.
inline constexpr std::size_t kTi92LargestBackupImage = 1024 * 1024;
// A backup file: header and entry, the image, its checksum.
inline constexpr std::size_t kTi92BackupHeaderSize = kTi92FixedSize + kTi92EntrySize;

inline constexpr const char* kTi92Extensions = "92g;92e;92l;92m;92c;92t;92s;92d;92a;92i;92p;92f;92x;92b;";

// Whether the bytes are long enough and begin with the signature of one of the families.
bool LooksLikeTi92File(std::span<const std::uint8_t> bytes);

struct Ti92FileEntry {
  std::uint32_t data_offset = 0;
  std::string name;
  std::uint8_t type = 0;
  std::uint8_t attribute = 0;  // see IsArchivedAttribute, IsLockedAttribute
  std::uint16_t extra = 0;  // folder entry: the number of variable entries that follow it
  friend bool operator==(const Ti92FileEntry&, const Ti92FileEntry&) = default;
};

struct Ti92DataBlock {
  std::uint32_t offset = 0;
  // Normal block: the L data bytes after the length word. Raw block: all bytes before the checksum.
  std::vector<std::uint8_t> bytes;
  std::uint16_t stored_checksum = 0;
  std::uint16_t computed_checksum = 0;
};

struct Ti92FileLayout {
  FileFamily family = FileFamily::Ti92;  // by signature alone
  std::string default_folder;
  std::string comment;
  std::uint16_t entry_count = 0;
  std::vector<Ti92FileEntry> entries;
  std::uint32_t end_offset = 0;
  bool marker_ok = false;
  std::vector<Ti92DataBlock> blocks;  // one per variable entry (not folder entries), in entry order
};

// Reads the whole layout; raw: backup blocks, which end where the next variable's block
// (or the EndOffset) begins. Throws EFileFormatError when the bytes are not a TI-92 file or
// contradict themselves, EInOutError when a part lies beyond the end of the bytes.
// Field readers of the layout; the caller has checked that the bytes are there.
std::uint16_t Ti92Le16(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t Ti92Le32(std::span<const std::uint8_t> bytes, std::size_t at);
// A zero-padded text field; without a zero byte it fills the whole field.
std::string Ti92TextField(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width);
// An 8-byte name field: the name ends at its first zero byte. Other software leaves bytes
// after that zero ("group", 0, "fi"); they are no part of the name.
std::string Ti92NameField(std::span<const std::uint8_t> bytes, std::size_t at);

// The entry count, 16 bits at 0x3A, read from a header of at least kTi92EntryTableOffset bytes,
// and whether the table of that many entries and the EndOffset after it fit in the file.
struct Ti92EntryCount {
  std::uint16_t count = 0;
  bool fits = false;
};
Ti92EntryCount ReadTi92EntryCount(std::span<const std::uint8_t> header, std::uint64_t file_size);
// Why a count that does not fit is refused: "its table of 300 entries does not fit in the file".
std::string Ti92EntryTableMisfit(std::uint16_t count);

Ti92FileLayout ReadTi92File(std::span<const std::uint8_t> bytes, bool raw);

}  // namespace vantora
