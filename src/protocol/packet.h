#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/calc_model.h"

namespace vantora {

class TTI92;

using Bytes = std::vector<std::uint8_t>;

namespace cmd {
inline constexpr std::uint8_t VAR = 0x06;
inline constexpr std::uint8_t CTS = 0x09;
inline constexpr std::uint8_t DATA = 0x15;
inline constexpr std::uint8_t ACK = 0x56;
inline constexpr std::uint8_t RDY = 0x68;
// The Flash models' version request, and their announcement of a variable sent to them.
inline constexpr std::uint8_t VER = 0x2D;
inline constexpr std::uint8_t RTS = 0xC9;
inline constexpr std::uint8_t SCR = 0x6D;
inline constexpr std::uint8_t KEY = 0x87;
inline constexpr std::uint8_t EOT = 0x92;
inline constexpr std::uint8_t REQ = 0xA2;
// The calculator's refusal of a variable sent to it, in place of CTS; its data is a reason.
inline constexpr std::uint8_t SKIP = 0x36;
// Asks for the last packet again; after a ROM version header it ends the request.
inline constexpr std::uint8_t ERR = 0x5A;
// Announces the next directory entry.
inline constexpr std::uint8_t CNT = 0x78;
}  // namespace cmd

// Type codes the exchanges use themselves.
inline constexpr std::uint8_t kTypeDirectory = 0x19;
inline constexpr std::uint8_t kTypeBackup = 0x1D;
inline constexpr std::uint8_t kTypeFolder = 0x1F;
// The Flash models' listing requests and their applications.
inline constexpr std::uint8_t kTypeListing = 0x1A;
inline constexpr std::uint8_t kTypeApplication = 0x24;
inline constexpr std::uint8_t kTypeAssemblyProgram = 0x21;
// How the Flash models are told that a variable they are sent is locked or archived; they take
// its own type from the last byte of its data.
inline constexpr std::uint8_t kTypeLockedAnnounce = 0x26;
inline constexpr std::uint8_t kTypeArchivedAnnounce = 0x27;

// Whether a header of this type announces a variable that can be kept in a variable file: not a
// memory backup, a folder, a directory listing or a Flash item (OS, application, certificate,
// licence), any of which would make a broken file or one that replaces a calculator's memory.
constexpr bool IsVariableType(std::uint8_t type) {
  switch (type) {
    case kTypeDirectory: case kTypeListing: case 0x1B:  // listings
    case kTypeBackup:
    case kTypeFolder:
    case 0x23: case kTypeApplication: case 0x25: case 0x3E:  // OS, application, certificate, licence
      return false;
    default:
      return true;
  }
}

// A type code as people read it in messages: "0x1D".
std::string TypeCodeText(std::uint8_t type);
// An acknowledgement's status as messages give it: "0x0100".
std::string AckStatusText(std::uint16_t status);

// Sum of the data bytes, sent as its low 16 bits.
std::uint16_t PacketChecksum(const std::uint8_t* data, std::size_t size);
std::uint16_t PacketChecksum(std::string_view data);
inline std::uint16_t PacketChecksum(const Bytes& data) { return PacketChecksum(data.data(), data.size()); }

// The Flash models' VAR headers may carry one flag byte after the name.
inline constexpr std::size_t kFlashHeaderFlag = 1;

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

// The packets the PC sends to the model, byte for byte.
namespace packets {
Bytes Control(const CalcModel& model, std::uint8_t command, std::uint16_t length = 0);
Bytes WithData(const CalcModel& model, std::uint8_t command, const Bytes& data);
Bytes Request(const CalcModel& model, std::uint8_t type, std::string_view name);
Bytes DirectoryRequest(const CalcModel& model);
// The Flash models list their folders, then each folder's variables.
Bytes FolderListRequest(const CalcModel& model);
Bytes VariableListRequest(const CalcModel& model, std::string_view folder);
Bytes BackupRequest(const CalcModel& model);
Bytes RomVersionRequest(const CalcModel& model);
Bytes ScreenshotRequest(const CalcModel& model);
// The acknowledgement of a header and the clear-to-send after it, written together.
Bytes AckAndCts(const CalcModel& model, std::uint16_t cts_length = 0);
// A listing's CTS asks for any length; a backup's for blocks of the model's size.
inline constexpr std::uint16_t kDirectoryCtsLength = 0xFFFF;
std::uint16_t BackupCtsLength(const CalcModel& model);
// A backup's header and each of its block headers: a whole variable header naming the ROM version.
Bytes BackupHeader(const CalcModel& model, std::uint32_t size, std::string_view rom_version);
}  // namespace packets

// Sends bytes that belong together in one write.
void SendPacket(TTI92& link, std::span<const std::uint8_t> packet);
// GetAck, true only for an acknowledgement whose status accepts (a refusing ACK says the
// calculator will not do what was asked, and nothing follows it).
bool GetAcceptingAck(TTI92& link);

}  // namespace vantora
