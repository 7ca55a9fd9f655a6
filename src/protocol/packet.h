#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

class TTI92;

using Bytes = std::vector<std::uint8_t>;

namespace cmd {
inline constexpr std::uint8_t VAR = 0x06;
inline constexpr std::uint8_t CTS = 0x09;
inline constexpr std::uint8_t DATA = 0x15;
inline constexpr std::uint8_t ACK = 0x56;
inline constexpr std::uint8_t RDY = 0x68;
inline constexpr std::uint8_t SCR = 0x6D;
inline constexpr std::uint8_t KEY = 0x87;
inline constexpr std::uint8_t EOT = 0x92;
inline constexpr std::uint8_t REQ = 0xA2;
// The calculator's refusal of a variable sent to it, in place of CTS; its data is a reason.
inline constexpr std::uint8_t SKIP = 0x36;
}  // namespace cmd

inline constexpr std::uint8_t kPcMachineId = 0x09;
inline constexpr std::uint8_t kCalcMachineId = 0x89;

// Type codes the exchanges use themselves.
inline constexpr std::uint8_t kTypeDirectory = 0x19;
inline constexpr std::uint8_t kTypeBackup = 0x1D;
inline constexpr std::uint8_t kTypeFolder = 0x1F;

// Sum of the data bytes, sent as its low 16 bits.
std::uint16_t PacketChecksum(const std::uint8_t* data, std::size_t size);
std::uint16_t PacketChecksum(std::string_view data);
inline std::uint16_t PacketChecksum(const Bytes& data) { return PacketChecksum(data.data(), data.size()); }

// Data of a VAR or REQ packet: size, type, name length, name.
struct VariableHeader {
  std::uint32_t size = 0;
  std::uint8_t type = 0;
  std::string name;  // "folder\\name" when a folder is given
};
Bytes EncodeVariableHeader(const VariableHeader& header);

// A whole packet with data: machine id, command, length, data, checksum.
Bytes BuildPacket(std::uint8_t machine_id, std::uint8_t command, const Bytes& data);
// The same with the data in parts, one after the other, built in one buffer without a copy
// of the data between.
Bytes BuildPacket(std::uint8_t machine_id, std::uint8_t command,
                  std::initializer_list<std::span<const std::uint8_t>> data_parts);
// A four-byte packet; the length field carries a value in a few places (CTS, KEY).
Bytes BuildControlPacket(std::uint8_t machine_id, std::uint8_t command, std::uint16_t length = 0);

// A variable image: 16-bit big-endian length, then the bytes.
Bytes EncodeVariableImage(const Bytes& contents);

// Sends a packet with data in one piece: id, command, length word, data bytes, checksum word.
void SendPacket(TTI92& link, std::uint8_t command, const Bytes& data);
// Reads exactly count bytes.
Bytes ReadBytes(TTI92& link, std::size_t count);
// GetAck, true only for an acknowledgement whose status accepts (a refusing ACK says the
// calculator will not do what was asked, and nothing follows it).
bool GetAcceptingAck(TTI92& link);

// The packets with fixed bytes.
namespace fixed {
inline constexpr std::array<std::uint8_t, 12> DirectoryRequest{0x09, 0xA2, 0x06, 0x00, 0x00, 0x00,
                                                                0x00, 0x00, 0x19, 0x00, 0x19, 0x00};
inline constexpr std::array<std::uint8_t, 4> DirectoryCts{0x09, 0x09, 0xFF, 0xFF};
inline constexpr std::array<std::uint8_t, 23> BackupRequest{
    0x09, 0xA2, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1D, 0x0B, 0x6D, 0x61,
    0x69, 0x6E, 0x5C, 0x62, 0x61, 0x63, 0x6B, 0x75, 0x70, 0x9F, 0x04};
inline constexpr std::array<std::uint8_t, 4> BackupCts{0x09, 0x09, 0x00, 0x04};
inline constexpr std::array<std::uint8_t, 4> ScreenshotRequest{0x09, 0x6D, 0x00, 0x00};
inline constexpr std::array<std::uint8_t, 11> BackupBlockHeader{0x09, 0x06, 0x05, 0x00, 0x00, 0x00,
                                                                 0x00, 0x00, 0x1D, 0x1D, 0x00};
inline constexpr std::array<std::uint8_t, 4> EndOfTransmission{0x09, 0x92, 0x00, 0x00};
inline constexpr std::array<std::uint8_t, 4> Acknowledge{0x09, 0x56, 0x00, 0x00};
inline constexpr std::array<std::uint8_t, 4> ClearToSend{0x09, 0x09, 0x00, 0x00};
inline constexpr std::array<std::uint8_t, 4> ReadyCheck{0x09, 0x68, 0x00, 0x00};
}  // namespace fixed

// Sends a fixed packet in one piece.
void SendFixed(TTI92& link, std::span<const std::uint8_t> packet);

}  // namespace vantora
