/*
 * Converts between the link's byte stream and packets. A packet is a machine id, a command and a
 * length word, followed by data and a checksum for some commands. PacketAssembler gathers bytes
 * across calls of Push and hands out a packet on its last byte; AppendPacket writes the other
 * direction. Both use the same checksum and low-byte-first words.
 */
#include "sim/packet.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

namespace vantora::sim {

namespace {

void AppendWord(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The caller makes sure that offset + 1 is inside `bytes`.
std::uint16_t Word(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

bool CarriesData(std::uint8_t command) {
  return command == kVar || command == kData || command == kReq || command == kRts;
}

std::uint8_t SkipCode(Refusal refusal, bool flash) {
  if (!flash) {
    switch (refusal) {
      case Refusal::Locked: return kSkipSkip;
      case Refusal::OutOfMemory: return kSkipOutOfMemory;
      default: return kSkipExit;
    }
  }
  switch (refusal) {
    case Refusal::BadName: return kFlashSkipBadName;
    case Refusal::Malformed: return kFlashSkipMalformedRts;
    case Refusal::Locked: return kFlashSkipCannotOverwrite;
    case Refusal::WrongModel: return kFlashSkipWrongModel;
    // The documented codes have none for a full memory, nor for something this OS does not
    // know: both go as 0, the code for an unknown reason.
    case Refusal::OutOfMemory:
    case Refusal::NotUnderstood: return kFlashSkipUnknown;
  }
  return kFlashSkipUnknown;
}

std::uint16_t Checksum(const Bytes& data) {
  const unsigned long sum = std::accumulate(data.begin(), data.end(), 0UL);
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::optional<Packet> PacketAssembler::Push(std::uint8_t byte) {
  // Between packets, bytes that are no known machine id are dropped until one fits.
  if (bytes_.empty() && std::find(machine_ids_.begin(), machine_ids_.end(), byte) == machine_ids_.end()) {
    return std::nullopt;
  }
  bytes_.push_back(byte);
  if (bytes_[0] == kProbePcId) {
    // After this id only the exact probe is accepted. On a mismatch the first byte is given up and
    // the rest tried again, since a real packet may begin among them.
    const std::array<std::uint8_t, 4> probe{kProbePcId, kRdy, 0x00, 0x00};
    if (bytes_.back() != probe[bytes_.size() - 1]) {
      // At most three bytes are pushed again: none of them can end a packet.
      const Bytes rest(bytes_.begin() + 1, bytes_.end());
      bytes_.clear();
      for (const std::uint8_t again : rest) Push(again);
      return std::nullopt;
    }
  }
  if (bytes_.size() < 4) return std::nullopt;
  const std::uint8_t command = bytes_[1];
  const bool with_data = CarriesData(command);
  std::size_t length = Word(bytes_, 2);
  // 65536 does not fit the length word and travels as 0. packet.length is cut back to 0 as well,
  // so data.size() tells the true length.
  if (with_data && length == 0 && command == kData && zero_means_full_) length = 0x10000;
  if (with_data && bytes_.size() < 4u + length + 2u) return std::nullopt;

  Packet packet;
  packet.machine = bytes_[0];
  packet.command = command;
  packet.length = static_cast<std::uint16_t>(length);
  if (with_data) {
    const auto data_begin = bytes_.begin() + 4;
    packet.data.assign(data_begin, data_begin + static_cast<std::ptrdiff_t>(length));
    // A wrong checksum does not hold the packet back; the receiver has to look at this flag.
    packet.checksum_ok = Checksum(packet.data) == Word(bytes_, 4u + length);
  }
  packet.bytes = std::exchange(bytes_, {});
  return packet;
}

void AppendPacket(Bytes& out, std::uint8_t machine_id, const OutPacket& packet, std::uint8_t ack_command) {
  out.push_back(machine_id);
  out.push_back(packet.command == kAck ? ack_command : packet.command);
  // An outgoing kSkip carries data, though CarriesData denies it and Push reads a received one as
  // four bytes.
  if (!CarriesData(packet.command) && packet.command != kSkip) {
    AppendWord(out, packet.length);
    return;
  }
  AppendWord(out, static_cast<std::uint16_t>(packet.data.size()));
  out.insert(out.end(), packet.data.begin(), packet.data.end());
  const std::uint16_t sum = Checksum(packet.data);
  // One too many is always wrong, even when 0xFFFF wraps to 0.
  AppendWord(out, packet.bad_checksum ? static_cast<std::uint16_t>(sum + 1) : sum);
}

}  // namespace vantora::sim
