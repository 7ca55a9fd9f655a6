// Small TI-92 and Fargo files built byte by byte for the classifier and file list tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/packet.h"

namespace vantora::test {

using FileBytes = std::vector<std::uint8_t>;

// The variable's data starts at this file offset in a single-variable file.
inline constexpr std::size_t kDataStart = 88;

struct FixtureEntry {
  std::string name;
  std::uint8_t type = 0;
  std::uint8_t attribute = 0;
};

inline void PutName(FileBytes& out, const std::string& name, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
}

inline void PutLe32(FileBytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A TI-92 file whose entries all carry `data` (folder entries carry none). The 16-bit entry
// count can be given apart from the table to make damaged files.
inline FileBytes Ti92File(const std::vector<FixtureEntry>& entries, const FileBytes& data,
                          const std::string& comment = "", const std::string& folder = "main",
                          int count_byte = -1) {
  FileBytes out{'*', '*', 'T', 'I', '9', '2', '*', '*', 0x01, 0x00};
  PutName(out, folder, 8);
  PutName(out, comment, 40);
  const std::size_t count = count_byte < 0 ? entries.size() : static_cast<std::size_t>(count_byte);
  out.push_back(static_cast<std::uint8_t>(count));
  out.push_back(static_cast<std::uint8_t>(count >> 8));
  std::size_t variables = 0;
  for (const auto& entry : entries) variables += entry.type == 0x1F ? 0 : 1;
  const std::size_t block = data.size() + 8;
  std::uint32_t offset = static_cast<std::uint32_t>(0x42 + 16 * entries.size());
  for (const auto& entry : entries) {
    PutLe32(out, offset);
    PutName(out, entry.name, 8);
    out.push_back(entry.type);
    out.push_back(entry.attribute);
    out.push_back(0);
    out.push_back(0);
    if (entry.type != 0x1F) offset += static_cast<std::uint32_t>(block);
  }
  PutLe32(out, offset);
  out.push_back(0xA5);
  out.push_back(0x5A);
  for (std::size_t v = 0; v < variables; ++v) {
    out.insert(out.end(), 4, 0);
    out.push_back(static_cast<std::uint8_t>(data.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(data.size()));
    auto sum = static_cast<std::uint32_t>((data.size() >> 8 & 0xFF) + (data.size() & 0xFF));
    for (const auto byte : data) sum += byte;
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(static_cast<std::uint8_t>(sum));
    out.push_back(static_cast<std::uint8_t>(sum >> 8));
  }
  return out;
}

// The same file under another family's signature ("**TI89**", "**TI92P*", "**V200**").
inline FileBytes Signed(FileBytes bytes, const std::string& signature) {
  std::copy(signature.begin(), signature.end(), bytes.begin());
  return bytes;
}

inline FileBytes SingleFile(std::uint8_t type, const FileBytes& data, const std::string& comment = "",
                            const std::string& folder = "main") {
  return Ti92File({{"var", type}}, data, comment, folder);
}

// Variable data of `size` bytes for a file; the helpers below address it by file offset.
struct FargoData {
  FileBytes bytes;
  explicit FargoData(std::size_t size) : bytes(size, 0x20) {}
  void Byte(std::size_t file_offset, std::uint8_t value) { bytes.at(file_offset - kDataStart) = value; }
  void Text(std::size_t file_offset, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) Byte(file_offset + i, static_cast<std::uint8_t>(text[i]));
  }
  void BeWord(std::size_t file_offset, std::uint16_t value) {
    Byte(file_offset, static_cast<std::uint8_t>(value >> 8));
    Byte(file_offset + 1, static_cast<std::uint8_t>(value));
  }
};

inline std::size_t NamesSize(const std::vector<std::string>& names) {
  std::size_t size = 0;
  for (const auto& name : names) size += name.size() + 1;
  return size;
}

// A Fargo v1.x program: library table at file offset 120, description after it (at 200 or later).
inline FargoData Fargo1Program(const std::vector<std::string>& libraries, const std::string& description,
                               std::uint8_t end = 0x00) {
  const std::size_t description_at = std::max<std::size_t>(200, 121 + NamesSize(libraries) + 4);
  FargoData data(description_at + description.size() + 1 - kDataStart + 16);
  data.Byte(89, 'P');
  data.BeWord(94, 120 - 89);
  data.Byte(120, static_cast<std::uint8_t>(libraries.size()));
  std::size_t at = 121;
  for (const auto& library : libraries) {
    data.Text(at, library);
    data.Byte(at + library.size(), end);
    at += library.size() + 1;
  }
  data.BeWord(100, static_cast<std::uint16_t>(description_at - 88));
  data.Text(description_at, description);
  data.Byte(description_at + description.size(), end);
  return data;
}

// A Fargo v2.x program: count word at 140, names from 150, description after them (at 220 or later).
inline FargoData Fargo2Program(const std::vector<std::string>& libraries, const std::string& description) {
  const std::size_t description_at = std::max<std::size_t>(220, 150 + NamesSize(libraries) + 4);
  FargoData data(description_at + description.size() + 1 - kDataStart + 16);
  data.Text(90, "EXE");
  data.Text(94, "APPL");
  data.BeWord(104, 140 - 86);
  data.BeWord(140, static_cast<std::uint16_t>(0x0100 | libraries.size()));  // only the low byte counts
  data.BeWord(142, 150 - 86);
  std::size_t at = 150;
  for (const auto& library : libraries) {
    data.Text(at, library);
    data.Byte(at + library.size(), 0x81);
    at += library.size() + 1;
  }
  data.BeWord(108, static_cast<std::uint16_t>(description_at - 86));
  data.Text(description_at, description);
  data.Byte(description_at + description.size(), 0x00);
  return data;
}

// A backup file holding `image` as its one raw block.
inline FileBytes BackupFile(const FileBytes& image) {
  FileBytes bytes(82, 0);
  std::copy_n("**TI92**", 8, bytes.begin());
  bytes[8] = 0x01;
  bytes[0x3A] = 1;     // one entry
  bytes[0x3C] = 0x52;  // its data right after the header
  std::copy_n("2.01", 4, bytes.begin() + 0x40);
  bytes[0x48] = 0x1D;  // the backup type, by which it is told from a variable file
  const auto end = static_cast<std::uint32_t>(82 + image.size() + 2);
  for (std::size_t i = 0; i < 4; ++i) bytes[0x4C + i] = static_cast<std::uint8_t>(end >> (8 * i));
  bytes[0x50] = 0xA5;
  bytes[0x51] = 0x5A;
  bytes.insert(bytes.end(), image.begin(), image.end());
  const std::uint16_t checksum = PacketChecksum(image);
  bytes.push_back(static_cast<std::uint8_t>(checksum & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(checksum >> 8));
  return bytes;
}

inline void WriteBytes(const std::filesystem::path& path, const FileBytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace vantora::test
