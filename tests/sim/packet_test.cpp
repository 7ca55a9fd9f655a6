/*
 * Checks both directions of the packet format: bytes pushed into PacketAssembler must come out as
 * whole packets, and AppendPacket must write exact byte sequences. A packet appears on the push of
 * its last byte, and the assembler keeps its state between pushes, so a half-fed packet affects
 * whatever is fed next until it completes or Reset is called. Lengths and checksums travel low
 * byte first in both directions.
 */
#include "sim/packet.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vantora::sim {
namespace {

// Returns only the packets completed by these bytes. The assembler belongs to the caller, so a
// packet left unfinished here goes on with the next call or with a direct Push.
std::vector<Packet> Feed(const Bytes& bytes, PacketAssembler& assembler) {
  std::vector<Packet> packets;
  for (std::uint8_t byte : bytes) {
    if (std::optional<Packet> packet = assembler.Push(byte)) packets.push_back(*packet);
  }
  return packets;
}

TEST(PacketAssembler, SkipsBytesBeforeTheMachineIdAndKeepsThePacketBytes) {
  PacketAssembler assembler({0x09});
  const std::vector<Packet> packets = Feed({0x00, 0x89, 0x56, 0x09, 0x68, 0x00, 0x00}, assembler);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].command, kRdy);
  EXPECT_EQ(packets[0].bytes, (Bytes{0x09, 0x68, 0x00, 0x00}));
  EXPECT_FALSE(assembler.InProgress());
}

TEST(PacketAssembler, PacketsWithoutDataAreFourBytesWhateverTheirLength) {
  PacketAssembler assembler({0x09});
  // CTS of the directory (0xFFFF), a key code in a KEY packet, then a ready check.
  const std::vector<Packet> packets = Feed(
      {0x09, 0x09, 0xFF, 0xFF, 0x09, 0x87, 0x0D, 0x01, 0x09, 0x68, 0x00, 0x00}, assembler);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0].bytes, (Bytes{0x09, 0x09, 0xFF, 0xFF}));
  // The length is reported as sent, but no data is awaited for these commands. Treating 0xFFFF as
  // a byte count would swallow the two packets that follow.
  EXPECT_EQ(packets[0].length, 0xFFFF);
  EXPECT_EQ(packets[1].command, kKey);
  EXPECT_EQ(packets[1].length, 0x010D);
  EXPECT_EQ(packets[2].command, kRdy);
}

TEST(PacketAssembler, DataPacketsCarryLengthBytesAndAChecksum) {
  struct Case {
    const char* name;
    Bytes bytes;
    Bytes data;
    bool checksum_ok;
  };
  const std::vector<Case> cases = {
      {"directory request", {0x09, 0xA2, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00, 0x19, 0x00},
       {0x00, 0x00, 0x00, 0x00, 0x19, 0x00}, true},
      {"wrong checksum", {0x09, 0x15, 0x02, 0x00, 0x10, 0x20, 0x31, 0x00}, {0x10, 0x20}, false},
      {"checksum with a 0xFF high byte",
       [] {
         Bytes bytes{0x09, 0x06, 0x00, 0x01};
         // 256 times 255 is 65280, or 0xFF00, so the low checksum byte is 0x00 and the high one
         // 0xFF. The length bytes 0x00, 0x01 likewise give 256.
         bytes.insert(bytes.end(), 256, 0xFF);  // sum 0xFF00
         bytes.push_back(0x00);
         bytes.push_back(0xFF);
         return bytes;
       }(),
       Bytes(256, 0xFF), true},
      {"checksum bytes swapped", {0x09, 0x06, 0x01, 0x00, 0x12, 0x00, 0x12}, {0x12}, false},
      {"empty data", {0x09, 0x15, 0x00, 0x00, 0x00, 0x00}, {}, true},
      {"a Flash model's RTS", {0x09, 0xC9, 0x02, 0x00, 0x01, 0x1F, 0x20, 0x00}, {0x01, 0x1F}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PacketAssembler assembler({0x09});
    // Everything but the last byte must yield nothing, which pins completion to the final checksum
    // byte, even for empty data.
    Bytes partial(c.bytes.begin(), c.bytes.end() - 1);
    EXPECT_TRUE(Feed(partial, assembler).empty());
    EXPECT_TRUE(assembler.InProgress());
    const std::optional<Packet> packet = assembler.Push(c.bytes.back());
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->data, c.data);
    EXPECT_EQ(packet->checksum_ok, c.checksum_ok);
    EXPECT_EQ(packet->bytes, c.bytes);
  }
}

TEST(PacketAssembler, TakesPacketsOfEachGivenMachineIdAndSaysWhichItWas) {
  PacketAssembler assembler({0x08, 0x09});
  // 0x89 is no PC's id; a REQ's data may hold another id without starting a packet.
  const std::vector<Packet> packets =
      Feed({0x89, 0x08, 0x68, 0x00, 0x00, 0x09, 0xA2, 0x02, 0x00, 0x08, 0x09, 0x11, 0x00}, assembler);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].machine, 0x08);
  EXPECT_EQ(packets[0].command, kRdy);
  EXPECT_EQ(packets[1].machine, 0x09);
  // The data bytes equal both accepted ids, yet they stay data, and their sum 0x11 is the
  // checksum.
  EXPECT_EQ(packets[1].data, (Bytes{0x08, 0x09}));
}

TEST(PacketAssembler, ResetDropsAPacketInProgress) {
  PacketAssembler assembler({0x09});
  EXPECT_TRUE(Feed({0x09, 0x68}, assembler).empty());
  // Without the reset, the held 0x09, 0x68 would take the next two bytes as their length and yield
  // 09 68 09 68.
  assembler.Reset();
  const std::vector<Packet> packets = Feed({0x09, 0x68, 0x00, 0x00}, assembler);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].bytes, (Bytes{0x09, 0x68, 0x00, 0x00}));
}

TEST(AppendPacket, WritesTheCalculatorsPackets) {
  Bytes out;
  AppendPacket(out, 0x89, OutPacket::Ack());
  // The last argument replaces the command byte, while the value 0x0102 still goes out as 0x02,
  // 0x01.
  AppendPacket(out, 0x89, OutPacket::Ack(0x0102), 0x09);
  AppendPacket(out, 0x98, OutPacket::Control(kEot));
  AppendPacket(out, 0x89, OutPacket::WithData(kData, {0x00, 0x00, 0x00, 0x00, 0xFE, 0x03}));
  AppendPacket(out, 0x88, OutPacket::LongSkip(kSkipSkip));
  EXPECT_EQ(out, (Bytes{0x89, 0x56, 0x00, 0x00,                                // ACK
                        0x89, 0x09, 0x02, 0x01,                                // ACK sent as CTS
                        0x98, 0x92, 0x00, 0x00,                                // EOT of a TI-89
                        0x89, 0x15, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE,  // DATA
                        0x03, 0x01, 0x01,
                        0x88, 0x36, 0x05, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,  // a Flash model's SKIP
                        0x02, 0x00}));
}

TEST(AppendPacket, ChecksumKeepsSixteenBits) {
  Bytes out;
  // 258 times 255 is 65790, or 0x100FE. The carry above sixteen bits is dropped, leaving 0xFE,
  // 0x00, and the length 258 is written as 0x02, 0x01.
  AppendPacket(out, 0x89, OutPacket::WithData(kVar, Bytes(258, 0xFF)));  // sum 0x100FE
  ASSERT_EQ(out.size(), 4u + 258u + 2u);
  EXPECT_EQ(out[2], 0x02);
  EXPECT_EQ(out[3], 0x01);
  EXPECT_EQ(out[out.size() - 2], 0xFE);
  EXPECT_EQ(out[out.size() - 1], 0x00);
}

}  // namespace
}  // namespace vantora::sim
