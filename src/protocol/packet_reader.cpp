#include "protocol/packet_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "link/tti92.h"
#include "protocol/exceptions.h"

namespace vantora {

namespace {

constexpr std::size_t kHeaderFixedPart = 6;  // size, type, name length

// A packet comes at the line's speed once it has begun. Each byte may take up to the link's
// time-out, so a calculator that trickles its bytes just within it would hold the line for
// hours; the whole packet gets twice the time-out and then ten times what its bytes take at
// 9600 baud, the slowest line of the family.
constexpr std::int64_t kMillisecondsPerByte = 10;

class PacketClock {
 public:
  // `start`: when the packet's length word began to come.
  PacketClock(const TTI92& link, std::chrono::steady_clock::time_point start, std::size_t size)
      : start_(start),
        bound_(std::chrono::milliseconds(2 * std::int64_t{link.TimeOut} +
                                         static_cast<std::int64_t>(size) * kMillisecondsPerByte)),
        size_(size) {}

  void Check(std::uint8_t command, std::size_t arrived) const {
    const auto spent = std::chrono::steady_clock::now() - start_;
    if (spent <= bound_) return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(spent).count();
    throw ECalculatorError("The calculator sent a packet (" + TypeCodeText(command) + ") too slowly: " +
                           std::to_string(arrived) + " of its " + std::to_string(size_) + " bytes had come after " +
                           std::to_string(seconds) + " seconds, far longer than the line needs. Transfer aborted.");
  }

 private:
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::duration bound_;
  std::size_t size_;
};

// Reads `size` data bytes and the checksum after them into the packet, within the clock's bound.
void ReadData(TTI92& link, Packet& packet, std::size_t size, const PacketProgress& progress,
              const PacketClock& clock) {
  // Reserved in steps as the bytes come, never all at once for a length that may be a lie.
  constexpr std::size_t kReserveStep = 4096;
  packet.data.reserve(std::min(size, kReserveStep));
  std::uint32_t sum = 0;
  // The length word came first.
  constexpr std::size_t kBefore = 2;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<std::uint8_t>(link.GetByte());
    sum += byte;
    packet.data.push_back(byte);
    if (progress) progress(packet.data);
    clock.Check(packet.command, kBefore + i + 1);
  }
  const auto sum_low = static_cast<std::uint8_t>(link.GetByte());
  const auto sum_high = static_cast<std::uint8_t>(link.GetByte());
  clock.Check(packet.command, kBefore + size + 2);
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
  // The length word, the data and the checksum: what the clock allows for.
  constexpr std::size_t kFraming = 4;
  const auto begun = std::chrono::steady_clock::now();
  const auto low = static_cast<std::uint8_t>(link.GetByte());
  const auto high = static_cast<std::uint8_t>(link.GetByte());
  packet.length = static_cast<std::uint16_t>(low | high << 8);
  if (!CarriesData(command) || packet.length == 0) return packet;
  ReadData(link, packet, packet.length, progress, PacketClock(link, begun, packet.length + kFraming));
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
  const auto begun = std::chrono::steady_clock::now();
  const auto low = static_cast<std::uint8_t>(link.GetByte());
  const auto high = static_cast<std::uint8_t>(link.GetByte());
  packet.length = static_cast<std::uint16_t>(low | high << 8);
  const std::size_t size = packet.length == 0 ? kFlashBlockSize : packet.length;
  ReadData(link, packet, size, progress, PacketClock(link, begun, size + 4));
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
