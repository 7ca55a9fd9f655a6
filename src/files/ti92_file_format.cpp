/*
 * Parses a TI-92 file from memory into its header fields, entry table and data blocks. Size and
 * signature are tested first, then the table's extent, each entry's offset and each block's
 * extent, because the number and text helpers do no bounds checks themselves. A wrong format and a
 * file cut short throw different exception types. A bad marker or checksum is instead recorded in
 * the layout for the caller to judge.
 */
#include "files/ti92_file_format.h"

#include <algorithm>
#include <string_view>

#include "files/file_errors.h"

namespace vantora {

std::uint16_t Ti92Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t Ti92Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Each byte is widened before shifting: a byte of 0x80 or more shifted by 24 as an int would not
  // fit.
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::string Ti92TextField(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  // The field must lie wholly inside bytes. With no zero byte in it, find returns the end and the
  // full width is the text.
  const auto field = bytes.subspan(at, width);
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

std::string Ti92NameField(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Ti92TextField(bytes, at, kTi92NameSize);
}

Ti92EntryCount ReadTi92EntryCount(std::span<const std::uint8_t> header, std::uint64_t file_size) {
  Ti92EntryCount field;
  field.count = Ti92Le16(header, kTi92EntryCountOffset);
  // The 4 extra bytes are the end offset that follows the table. ReadTi92File asks for 6, as it
  // reads the two marker bytes too.
  field.fits = file_size >= kTi92EntryTableOffset + kTi92EntrySize * std::uint64_t{field.count} + 4;
  return field;
}

std::string Ti92EntryTableMisfit(std::uint16_t count) {
  return "its table of " + std::to_string(count) + " entries does not fit in the file";
}

namespace {

// Keeps the sum modulo 65536: 258 bytes of 0xFF add up to 65790 and give 254.
std::uint16_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::uint8_t byte : bytes) sum += byte;
  return static_cast<std::uint16_t>(sum);
}

void Require(bool condition, std::size_t needed, std::string_view what) {
  if (!condition) {
    throw EInOutError("TI-92 file is cut short: " + std::string(what) + " needs " + std::to_string(needed) +
                      " bytes");
  }
}

}  // namespace

bool LooksLikeTi92File(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kTi92MinimumFileSize && FamilyOfSignature(bytes).has_value();
}

Ti92FileLayout ReadTi92File(std::span<const std::uint8_t> bytes, bool raw) {
  if (!LooksLikeTi92File(bytes)) {
    throw EFileFormatError(bytes.size() < kTi92MinimumFileSize
                               ? "Not a TI-92 file: " + std::to_string(bytes.size()) + " bytes are too few"
                               : std::string("Not a TI-92 file: the signature \"**TI92**\" is missing"));
  }
  Require(bytes.size() >= kTi92EntryTableOffset, kTi92EntryTableOffset, "the header");
  Ti92FileLayout layout;
  layout.family = *FamilyOfSignature(bytes);
  layout.default_folder = Ti92NameField(bytes, kTi92DefaultFolderOffset);
  layout.comment = Ti92TextField(bytes, kTi92CommentOffset, kTi92CommentSize);
  // The table's fit (and the marker's after it) is checked below, as a file cut short.
  layout.entry_count = ReadTi92EntryCount(bytes, bytes.size()).count;

  const std::size_t count = layout.entry_count;
  const std::size_t table_end = kTi92EntryTableOffset + kTi92EntrySize * count;
  Require(bytes.size() >= table_end + 6, table_end + 6, "the entry table of " + std::to_string(count) + " entries");
  layout.entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kTi92EntryTableOffset + kTi92EntrySize * i;
    Ti92FileEntry entry;
    entry.data_offset = Ti92Le32(bytes, at);
    entry.name = Ti92NameField(bytes, at + 4);
    entry.type = bytes[at + 12];
    entry.attribute = bytes[at + 13];
    entry.extra = Ti92Le16(bytes, at + 14);
    if (entry.data_offset < table_end + 6) {
      throw EFileFormatError("Not a TI-92 file: entry " + std::to_string(i + 1) + " points into the header");
    }
    layout.entries.push_back(std::move(entry));
  }
  layout.end_offset = Ti92Le32(bytes, table_end);
  layout.marker_ok = bytes[table_end + 4] == kMarkerFirst && bytes[table_end + 5] == kMarkerSecond;

  // These point into layout.entries, which must not grow from here on. Folders are left out so
  // that none is taken for the end of a raw block.
  std::vector<const Ti92FileEntry*> variables;
  for (const auto& entry : layout.entries) {
    if (entry.type != kFolderType) variables.push_back(&entry);
  }
  layout.blocks.reserve(variables.size());
  for (std::size_t i = 0; i < variables.size(); ++i) {
    const std::size_t offset = variables[i]->data_offset;
    const std::string what = "the data block of \"" + variables[i]->name + "\"";
    Ti92DataBlock block;
    block.offset = variables[i]->data_offset;
    std::span<const std::uint8_t> summed;
    std::size_t checksum_at = 0;
    if (raw) {
      // A raw block runs to the next variable's offset or, for the last, to end_offset, so
      // variables must stand in ascending offset order. With offsets 100 and 150, the data is
      // bytes 100 to 147 and the checksum is at 148.
      const std::size_t end = i + 1 < variables.size() ? variables[i + 1]->data_offset : layout.end_offset;
      // Leaves room for the checksum; a smaller end would make the unsigned subtraction below wrap
      // around.
      if (end < offset + 2) {
        throw EFileFormatError("Not a TI-92 file: " + what + " ends before it begins");
      }
      Require(bytes.size() >= end, end, what);
      checksum_at = end - 2;
      summed = bytes.subspan(offset, checksum_at - offset);
      block.bytes.assign(summed.begin(), summed.end());
    } else {
      Require(bytes.size() >= offset + 6, offset + 6, what);
      // High byte first, unlike the header's numbers: 01 2C is 300. For a block at 100, data
      // starts at 106 and the checksum at 406; the sum covers length word and data, 302 bytes, but
      // not the four bytes before.
      const std::size_t length = static_cast<std::size_t>(bytes[offset + 4]) << 8 | bytes[offset + 5];
      checksum_at = offset + 6 + length;
      Require(bytes.size() >= checksum_at + 2, checksum_at + 2, what);
      summed = bytes.subspan(offset + 4, length + 2);
      block.bytes.assign(summed.begin() + 2, summed.end());
    }
    block.stored_checksum = Ti92Le16(bytes, checksum_at);
    block.computed_checksum = Checksum(summed);
    layout.blocks.push_back(std::move(block));
  }
  return layout;
}

}  // namespace vantora
