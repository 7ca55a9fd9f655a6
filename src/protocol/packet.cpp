/*
 * Turns requests, variable headers and contents into the byte sequences sent to the calculator. A
 * request starts as a VariableHeader, is flattened by EncodeVariableHeader and goes through
 * WithData to BuildPacket, which puts the four-byte control header in front and the checksum
 * behind. The builders in `packets` take the machine id from the model's pc_id. Building keeps no
 * state and touches no link; the bytes go out in SendPacket, and GetAcceptingAck then reads the
 * answer.
 */
#include "protocol/packet.h"

#include <cstdio>

#include "link/tti92.h"

namespace vantora {

std::string TypeCodeText(std::uint8_t type) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(type));
  return text;
}

std::string AckStatusText(std::uint16_t status) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(status));
  return text;
}

std::uint16_t PacketChecksum(const std::uint8_t* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum += data[i];
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::uint16_t PacketChecksum(std::string_view data) {
  return PacketChecksum(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

Bytes EncodeVariableHeader(const VariableHeader& header) {
  Bytes data;
  data.reserve(6 + header.name.size());
  // Low byte first, as DecodeVariableHeader reads it back: a size of 0x1234 becomes 34 12 00 00.
  for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<std::uint8_t>(header.size >> shift));
  data.push_back(header.type);
  data.push_back(static_cast<std::uint8_t>(header.name.size()));
  data.insert(data.end(), header.name.begin(), header.name.end());
  return data;
}

Bytes BuildControlPacket(std::uint8_t machine_id, std::uint8_t command, std::uint16_t length) {
  return {machine_id, command, static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8)};
}

Bytes BuildPacket(std::uint8_t machine_id, std::uint8_t command, const Bytes& data) {
  return BuildPacket(machine_id, command, {std::span<const std::uint8_t>(data)});
}

Bytes BuildPacket(std::uint8_t machine_id, std::uint8_t command,
                  std::initializer_list<std::span<const std::uint8_t>> data_parts) {
  std::size_t size = 0;
  for (const auto part : data_parts) size += part.size();
  // The length field keeps the low 16 bits of the size, so a full 65536-byte block goes out with
  // length 0, the form ReadFlashBlock takes as kFlashBlockSize. The loop below still appends every
  // byte.
  Bytes packet = BuildControlPacket(machine_id, command, static_cast<std::uint16_t>(size));
  packet.reserve(packet.size() + size + 2);
  std::uint16_t checksum = 0;
  for (const auto part : data_parts) {
    packet.insert(packet.end(), part.begin(), part.end());
    // Adding the parts' sums modulo 65536 gives the same checksum as one pass over the joined
    // data: 0xFFFF and 0x0002 make 0x0001 either way.
    checksum = static_cast<std::uint16_t>(checksum + PacketChecksum(part.data(), part.size()));
  }
  packet.push_back(static_cast<std::uint8_t>(checksum & 0xFF));
  packet.push_back(static_cast<std::uint8_t>(checksum >> 8));
  return packet;
}

// High byte first, the opposite of a packet's length field: 300 bytes of contents begin with 01
// 2C.
Bytes EncodeVariableImage(const Bytes& contents) {
  Bytes image;
  image.reserve(contents.size() + 2);
  image.push_back(static_cast<std::uint8_t>(contents.size() >> 8));
  image.push_back(static_cast<std::uint8_t>(contents.size() & 0xFF));
  image.insert(image.end(), contents.begin(), contents.end());
  return image;
}

namespace packets {

Bytes Control(const CalcModel& model, std::uint8_t command, std::uint16_t length) {
  return BuildControlPacket(model.pc_id, command, length);
}

Bytes WithData(const CalcModel& model, std::uint8_t command, const Bytes& data) {
  return BuildPacket(model.pc_id, command, data);
}

// The size field stays 0 here; the type and name alone say what is wanted. The listing requests
// below put a selector in that field instead, so they cannot go through this function.
Bytes Request(const CalcModel& model, std::uint8_t type, std::string_view name) {
  return WithData(model, cmd::REQ, EncodeVariableHeader({0, type, std::string(name)}));
}

Bytes DirectoryRequest(const CalcModel& model) { return Request(model, kTypeDirectory, ""); }

// The size field says which listing: 0x1F000000 the folders, 0x1B000000 one folder's variables.
Bytes FolderListRequest(const CalcModel& model) {
  return WithData(model, cmd::REQ, EncodeVariableHeader({0x1F000000, kTypeListing, ""}));
}

Bytes VariableListRequest(const CalcModel& model, std::string_view folder) {
  return WithData(model, cmd::REQ, EncodeVariableHeader({0x1B000000, kTypeListing, std::string(folder)}));
}

Bytes BackupRequest(const CalcModel& model) { return Request(model, kTypeBackup, model.backup_request_name); }

Bytes RomVersionRequest(const CalcModel& model) {
  return Request(model, kTypeBackup, model.rom_version_request_name);
}

Bytes ScreenshotRequest(const CalcModel& model) { return Control(model, cmd::SCR); }

// Joined in one buffer of eight bytes, ACK first, so that a single SendPacket call carries both.
Bytes AckAndCts(const CalcModel& model, std::uint16_t cts_length) {
  Bytes both = Control(model, cmd::ACK);
  const Bytes cts = Control(model, cmd::CTS, cts_length);
  both.insert(both.end(), cts.begin(), cts.end());
  return both;
}

std::uint16_t BackupCtsLength(const CalcModel& model) { return static_cast<std::uint16_t>(model.backup_block); }

Bytes BackupHeader(const CalcModel& model, std::uint32_t size, std::string_view rom_version) {
  return WithData(model, cmd::VAR, EncodeVariableHeader({size, kTypeBackup, std::string(rom_version)}));
}

}  // namespace packets

void SendPacket(TTI92& link, std::span<const std::uint8_t> packet) { link.SendBlock(packet); }

// The order matters: the status is looked at after GetAck has succeeded, so it belongs to this
// acknowledgement. A status of 0 accepts; any other gives false, just as a failed GetAck does.
bool GetAcceptingAck(TTI92& link) { return link.GetAck() && link.LastAckStatus() == 0; }

}  // namespace vantora
