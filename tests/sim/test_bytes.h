#pragma once

// Bytes the tests build by hand: packets of either side and TI-92 files, written
// independently of the calculator's own code.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/calc_link.h"

namespace vantora::sim::test {

inline void PutLe16(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

inline void PutLe32(Bytes& out, std::size_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, (value >> 16) & 0xFFFF);
}

inline std::uint16_t Sum16(const Bytes& bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

// A packet with data and checksum.
inline Bytes DataPacket(std::uint8_t machine, std::uint8_t command, const Bytes& data) {
  Bytes out{machine, command};
  PutLe16(out, data.size());
  out.insert(out.end(), data.begin(), data.end());
  PutLe16(out, Sum16(data));
  return out;
}

// A 4-byte packet.
inline Bytes ControlPacket(std::uint8_t machine, std::uint8_t command, std::uint16_t length = 0) {
  Bytes out{machine, command};
  PutLe16(out, length);
  return out;
}

inline Bytes PcRequest(std::uint8_t type, const std::string& name) {
  Bytes data{0, 0, 0, 0, type, static_cast<std::uint8_t>(name.size())};
  data.insert(data.end(), name.begin(), name.end());
  return DataPacket(0x09, 0xA2, data);
}

inline Bytes VarHeaderData(std::size_t size, std::uint8_t type, const std::string& name) {
  Bytes data;
  PutLe32(data, size);
  data.push_back(type);
  data.push_back(static_cast<std::uint8_t>(name.size()));
  data.insert(data.end(), name.begin(), name.end());
  return data;
}

inline const Bytes kPcAck{0x09, 0x56, 0x00, 0x00};
inline const Bytes kPcRdy{0x09, 0x68, 0x00, 0x00};
inline const Bytes kCalcAck{0x89, 0x56, 0x00, 0x00};
inline const Bytes kCalcRefuse{0x89, 0x56, 0x01, 0x00};
inline const Bytes kCalcEot{0x89, 0x92, 0x00, 0x00};
inline const Bytes kCalcCnt{0x89, 0x78, 0x00, 0x00};

// The three answers of either side, by the sender's machine ID.
inline Bytes Ack(std::uint8_t machine, std::uint16_t status = 0) { return ControlPacket(machine, 0x56, status); }
inline Bytes Cts(std::uint8_t machine) { return ControlPacket(machine, 0x09); }
inline Bytes Eot(std::uint8_t machine) { return ControlPacket(machine, 0x92); }

inline Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// One entry of a hand-built TI-92 file: a variable, or a folder when is_folder.
struct FileEntry {
  std::string name;
  std::uint8_t type = 0;
  Bytes data;
  bool is_folder = false;
  std::uint8_t attribute = 0;  // the byte after the type in the entry table
};

inline void PutName(Bytes& out, const std::string& name) {
  for (std::size_t i = 0; i < 8; ++i) {
    out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : std::uint8_t{0});
  }
}

// The file layout the PC writes: header, entry table, end offset, 0xA5 0x5A, blocks.
// A backup entry's block is raw (data and checksum only). The other models' files differ
// only in their signature.
inline Bytes BuildTi92File(const std::string& default_folder, const std::vector<FileEntry>& entries,
                           const std::string& signature = "**TI92**") {
  const std::size_t count = entries.size();
  std::vector<std::size_t> offsets;
  std::vector<std::size_t> counts(count, 0);
  std::size_t offset = 0x42 + 16 * count;
  for (std::size_t i = 0; i < count; ++i) {
    offsets.push_back(offset);
    if (entries[i].is_folder) {
      for (std::size_t j = i + 1; j < count && !entries[j].is_folder; ++j) ++counts[i];
    } else {
      offset += entries[i].data.size() + (entries[i].type == 0x1D ? 2 : 8);
    }
  }
  Bytes out(signature.begin(), signature.end());
  out.insert(out.end(), {0x01, 0x00});
  PutName(out, default_folder);
  out.resize(0x3A, 0);
  PutLe16(out, count);
  for (std::size_t i = 0; i < count; ++i) {
    PutLe32(out, offsets[i]);
    PutName(out, entries[i].name);
    out.push_back(entries[i].is_folder ? 0x1F : entries[i].type);
    out.push_back(entries[i].attribute);
    PutLe16(out, counts[i]);
  }
  PutLe32(out, offset);
  out.push_back(0xA5);
  out.push_back(0x5A);
  for (const FileEntry& entry : entries) {
    if (entry.is_folder) continue;
    if (entry.type == 0x1D) {
      out.insert(out.end(), entry.data.begin(), entry.data.end());
      PutLe16(out, Sum16(entry.data));
      continue;
    }
    Bytes image{static_cast<std::uint8_t>(entry.data.size() >> 8),
                static_cast<std::uint8_t>(entry.data.size() & 0xFF)};
    image.insert(image.end(), entry.data.begin(), entry.data.end());
    out.insert(out.end(), {0, 0, 0, 0});
    out.insert(out.end(), image.begin(), image.end());
    PutLe16(out, Sum16(image));
  }
  return out;
}

// One part of a Flash file: the 78-byte **TIFL** header with the name, device, type and data
// length, then the data.
inline Bytes BuildFlashPart(const std::string& name, std::uint8_t device, std::uint8_t type, const Bytes& data) {
  const std::string signature = "**TIFL**";
  Bytes out(signature.begin(), signature.end());
  out.resize(16, 0);
  out.push_back(static_cast<std::uint8_t>(name.size()));
  PutName(out, name);
  out.resize(48, 0);
  out.push_back(device);
  out.push_back(type);
  out.resize(74, 0);
  PutLe32(out, data.size());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vantora::sim::test
