#include "protocol/packet_reader.h"

#include <cstdio>

#include "link/tti92.h"
#include "protocol/exceptions.h"

namespace vantora {

namespace {

constexpr std::size_t kHeaderFixedPart = 6;  // size, type, name length

// Reads `size` data bytes and the checksum after them into the packet.
void ReadData(TTI92& link, Packet& packet, std::size_t size, const PacketProgress& progress) {
  packet.data.reserve(size);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<std::uint8_t>(link.GetByte());
    sum += byte;
    packet.data.push_back(byte);
    if (progress) progress(packet.data);
  }
  const auto sum_low = static_cast<std::uint8_t>(link.GetByte());
  const auto sum_high = static_cast<std::uint8_t>(link.GetByte());
  packet.checksum_ok = static_cast<std::uint16_t>(sum_low | sum_high << 8) == static_cast<std::uint16_t>(sum & 0xFFFF);
}

}  // namespace

bool CarriesData(std::uint8_t command) {
  switch (command) {
    case cmd::VAR:
    case cmd::DATA:
    case cmd::SKIP:
    case cmd::REQ:
      return true;
    default:
      return false;
  }
}

Packet ReadPacketAfter(TTI92& link, std::uint8_t machine_id, std::uint8_t command, const PacketProgress& progress) {
  Packet packet;
  packet.machine_id = machine_id;
  packet.command = command;
  const auto low = static_cast<std::uint8_t>(link.GetByte());
  const auto high = static_cast<std::uint8_t>(link.GetByte());
  packet.length = static_cast<std::uint16_t>(low | high << 8);
  if (!CarriesData(command) || packet.length == 0) return packet;
  ReadData(link, packet, packet.length, progress);
  return packet;
}

Packet ReadFlashBlock(TTI92& link, const std::string& what, const PacketProgress& progress) {
  Packet packet;
  packet.machine_id = static_cast<std::uint8_t>(link.GetByte());
  packet.command = static_cast<std::uint8_t>(link.GetByte());
  if (packet.command != cmd::DATA) {
    Packet other = ReadPacketAfter(link, packet.machine_id, packet.command, progress);
    ThrowUnexpected(what, other);
  }
  const auto low = static_cast<std::uint8_t>(link.GetByte());
  const auto high = static_cast<std::uint8_t>(link.GetByte());
  packet.length = static_cast<std::uint16_t>(low | high << 8);
  ReadData(link, packet, packet.length == 0 ? kFlashBlockSize : packet.length, progress);
  if (!packet.checksum_ok) ThrowDamaged(what);
  return packet;
}

Packet ReadPacket(TTI92& link, const PacketProgress& progress) {
  const auto machine_id = static_cast<std::uint8_t>(link.GetByte());
  const auto command = static_cast<std::uint8_t>(link.GetByte());
  return ReadPacketAfter(link, machine_id, command, progress);
}

Packet ReadWholePacket(TTI92& link, const std::string& what, const PacketProgress& progress) {
  Packet packet = ReadPacket(link, progress);
  if (!packet.checksum_ok) ThrowDamaged(what);
  return packet;
}

VariableHeader DecodeVariableHeader(const Packet& packet, const std::string& what, std::size_t trailing) {
  const Bytes& data = packet.data;
  if (data.size() < kHeaderFixedPart || data.size() < kHeaderFixedPart + data[5] ||
      data.size() > kHeaderFixedPart + data[5] + trailing) {
    ThrowImpossibleLength(what, data.size());
  }
  VariableHeader header;
  for (std::size_t i = 0; i < 4; ++i) header.size |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  header.type = data[4];
  header.name.assign(data.begin() + kHeaderFixedPart, data.begin() + static_cast<std::ptrdiff_t>(kHeaderFixedPart + data[5]));
  return header;
}

void ThrowDamaged(const std::string& what) {
  throw ECalculatorError(what + " arrived damaged (checksum mismatch). Transfer aborted.");
}

void ThrowImpossibleLength(const std::string& what, std::size_t length) {
  throw ECalculatorError(what + " arrived damaged (a length of " + std::to_string(length) +
                         " bytes is impossible). Transfer aborted.");
}

void ThrowUnexpected(const std::string& what, const Packet& packet) {
  throw ECalculatorError(what + " did not come: the calculator sent another packet (" +
                         TypeCodeText(packet.command) + "). Transfer aborted.");
}

}  // namespace vantora
