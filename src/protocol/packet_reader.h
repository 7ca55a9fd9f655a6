#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "protocol/packet.h"

namespace vantora {

// One packet as it came from the calculator.
struct Packet {
  std::uint8_t machine_id = 0;
  std::uint8_t command = 0;
  std::uint16_t length = 0;  // for a packet without data: the value its length field carries
  Bytes data;
  bool checksum_ok = true;
};

// Told the data bytes that have arrived so far, after each one.
using PacketProgress = std::function<void(std::span<const std::uint8_t> so_far)>;

// Whether packets of this command carry data and a checksum after their header. One with a
// length of 0 carries nothing, not even the checksum.
bool CarriesData(std::uint8_t command);

// Reads one whole packet from where the link stands: its header, then its data and checksum
// when its command carries data. The checksum is compared, not enforced.
Packet ReadPacket(TTI92& link, const PacketProgress& progress = {});
// The same once the machine id and command have been read (after TTI92::FindReply).
Packet ReadPacketAfter(TTI92& link, std::uint8_t machine_id, std::uint8_t command,
                       const PacketProgress& progress = {});
// A packet whose checksum must match; `what` names it in the error ("The directory entry").
Packet ReadWholePacket(TTI92& link, const std::string& what, const PacketProgress& progress = {});

// The largest block of a Flash application or operating system; a DATA packet's length field of
// 0 stands for it, since a block is never empty.
inline constexpr std::size_t kFlashBlockSize = 65536;
// Reads one such block, a DATA packet whose checksum must match; anything else raises as
// ThrowUnexpected does, naming `what`.
Packet ReadFlashBlock(TTI92& link, const std::string& what, const PacketProgress& progress = {});

// The data of a VAR or REQ packet, read back; a length that does not hold size, type, name
// length and exactly that name (and at most `trailing` bytes after it: a Flash model's flag) is damage.
VariableHeader DecodeVariableHeader(const Packet& packet, const std::string& what, std::size_t trailing = 0);

// Throws ECalculatorError "<what> arrived damaged (checksum mismatch). Transfer aborted."
[[noreturn]] void ThrowDamaged(const std::string& what);
// Throws ECalculatorError "<what> arrived damaged (a length of N bytes is impossible). Transfer aborted."
[[noreturn]] void ThrowImpossibleLength(const std::string& what, std::size_t length);
// Throws ECalculatorError "<what> did not come: the calculator sent another packet (0xNN). Transfer aborted."
[[noreturn]] void ThrowUnexpected(const std::string& what, const Packet& packet);

}  // namespace vantora
