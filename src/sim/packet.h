#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/calc_link.h"

namespace vantora::sim {

// Command ids.
inline constexpr std::uint8_t kVar = 0x06;
inline constexpr std::uint8_t kSkip = 0x36;
inline constexpr std::uint8_t kCts = 0x09;
inline constexpr std::uint8_t kData = 0x15;
inline constexpr std::uint8_t kAck = 0x56;
inline constexpr std::uint8_t kRdy = 0x68;
inline constexpr std::uint8_t kScr = 0x6D;
inline constexpr std::uint8_t kErr = 0x5A;
inline constexpr std::uint8_t kCnt = 0x78;
inline constexpr std::uint8_t kKey = 0x87;
inline constexpr std::uint8_t kEot = 0x92;
inline constexpr std::uint8_t kReq = 0xA2;
// The Flash models' version request and their announcement of a variable sent to them.
inline constexpr std::uint8_t kVersion = 0x2D;
inline constexpr std::uint8_t kRts = 0xC9;

// VAR, DATA, REQ and RTS carry data and a checksum; every other packet from the PC is four
// bytes, whatever its length field says.
bool CarriesData(std::uint8_t command);

// Why a calculator does not take what the PC sends; each model's SKIP carries it as a code
// of its own (SkipCode).
enum class Refusal {
  BadName,         // no name it can hold (or no folder on a Flash model)
  Malformed,       // an announcement it cannot make sense of
  Locked,          // the variable it would replace is locked or archived
  OutOfMemory,     // no room for it
  WrongModel,      // an OS or application for other hardware
  NotUnderstood,   // something this OS does not know
};

// The TI-92's one-byte codes.
inline constexpr std::uint8_t kSkipExit = 0x01;
inline constexpr std::uint8_t kSkipSkip = 0x02;
inline constexpr std::uint8_t kSkipOutOfMemory = 0x03;

// The Flash models' codes, as the public link documentation names them.
inline constexpr std::uint8_t kFlashSkipUnknown = 0x00;
inline constexpr std::uint8_t kFlashSkipWrongModel = 0x07;
inline constexpr std::uint8_t kFlashSkipCannotOverwrite = 0x1E;
inline constexpr std::uint8_t kFlashSkipMalformedRts = 0x24;
inline constexpr std::uint8_t kFlashSkipBadName = 0x25;

std::uint8_t SkipCode(Refusal refusal, bool flash);

// The status of an ACK that refuses a request (a variable it does not have or will not send).
inline constexpr std::uint16_t kAckRefused = 0x0001;
// The status of the ready check's ACK from a calculator that cannot take part now: bit 0 of
// the high byte.
inline constexpr std::uint16_t kAckBusy = 0x0100;

// Sum of the data bytes, kept to 16 bits.
std::uint16_t Checksum(const Bytes& data);

// A whole packet as it came from the PC.
struct Packet {
  std::uint8_t machine = 0;
  std::uint8_t command = 0;
  // The length field: data length, or for a packet without data whatever it carries
  // (a key code, the CTS 0xFFFF of the directory).
  std::uint16_t length = 0;
  Bytes data;
  bool checksum_ok = true;
  Bytes bytes;  // everything as received, machine id to checksum
};

// A ready check with this machine id (00 68 00 00) is the probe for any calculator: every
// model answers it.
inline constexpr std::uint8_t kProbePcId = 0x00;

// Collects the PC's bytes into packets: anything before one of the given machine ids is skipped.
// A zero byte, when among them, starts nothing but the probe: a zero that leads anywhere else
// was noise on the line, and the bytes after it are looked at again.
class PacketAssembler {
 public:
  explicit PacketAssembler(std::vector<std::uint8_t> machine_ids) : machine_ids_(std::move(machine_ids)) {}
  // The packet this byte completes, if any.
  std::optional<Packet> Push(std::uint8_t byte);
  bool InProgress() const { return !bytes_.empty(); }
  // While set, a DATA packet whose length field is 0 carries 65536 bytes, as a block of a
  // Flash transfer does.
  void SetZeroMeansFullBlock(bool on) { zero_means_full_ = on; }
  // Drops a packet in progress.
  void Reset() { bytes_.clear(); }

 private:
  std::vector<std::uint8_t> machine_ids_;
  Bytes bytes_;
  bool zero_means_full_ = false;
};

// A packet the calculator sends.
struct OutPacket {
  std::uint8_t command = 0;
  std::uint16_t length = 0;  // the length field of a packet without data
  Bytes data;                // used only by commands that carry data
  bool bad_checksum = false;  // the checksum goes out one too high, as some calculators' do

  // ACK with a status: 0 accepts, anything else refuses.
  static OutPacket Ack(std::uint16_t status = 0) { return {kAck, status, {}}; }
  // Refuses a variable: one data byte, the reason (the TI-92's form).
  static OutPacket Skip(std::uint8_t reason) { return {kSkip, 0, Bytes{reason}}; }
  // The Flash models' form: five data bytes, the reason at byte 2.
  static OutPacket LongSkip(std::uint8_t reason) { return {kSkip, 0, Bytes{0, 0, reason, 0, 0}}; }
  static OutPacket Control(std::uint8_t command, std::uint16_t value = 0) {
    return {command, value, {}};
  }
  static OutPacket WithData(std::uint8_t command, Bytes data) {
    return {command, 0, std::move(data)};
  }
};

// The calculator's machine id, command, 16-bit little-endian length, then for VAR, DATA, REQ,
// RTS and SKIP the data and its checksum (65536 data bytes go out with the length 0). ack_command replaces the command of ACK packets.
void AppendPacket(Bytes& out, std::uint8_t machine_id, const OutPacket& packet,
                  std::uint8_t ack_command = kAck);

}  // namespace vantora::sim
