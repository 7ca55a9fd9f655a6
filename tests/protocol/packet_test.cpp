#include "protocol/packet.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vantora {
namespace {

Bytes Of(std::span<const std::uint8_t> bytes) { return Bytes(bytes.begin(), bytes.end()); }

TEST(PacketChecksum, SumsDataBytesIntoSixteenBits) {
  EXPECT_EQ(PacketChecksum(Bytes{}), 0u);
  EXPECT_EQ(PacketChecksum(Bytes{0x00, 0x00, 0x00, 0x00, 0x19, 0x00}), 0x0019u);
  EXPECT_EQ(PacketChecksum(Bytes(257, 0xFF)), 0xFFFFu);
  EXPECT_EQ(PacketChecksum(Bytes(258, 0xFF)), (258u * 255u) & 0xFFFFu);  // carries past 16 bits drop
  EXPECT_EQ(PacketChecksum(std::string_view("main\\backup")) + 0x1D + 0x0B, 0x049F);
}

TEST(VariableHeader, EncodesSizeLittleEndianTypeAndName) {
  const Bytes data = EncodeVariableHeader({0x01020304, 0x0B, "main\\txt"});
  const Bytes expected{0x04, 0x03, 0x02, 0x01, 0x0B, 8, 'm', 'a', 'i', 'n', '\\', 't', 'x', 't'};
  EXPECT_EQ(data, expected);
}

TEST(BuildPacket, LaysOutIdCommandLengthDataChecksum) {
  const Bytes packet = BuildPacket(0x09, cmd::REQ, EncodeVariableHeader({0, kTypeDirectory, ""}));
  EXPECT_EQ(packet, Of(fixed::DirectoryRequest));
  EXPECT_EQ(BuildPacket(0x09, cmd::REQ, EncodeVariableHeader({0, kTypeBackup, "main\\backup"})),
            Of(fixed::BackupRequest));
}

TEST(BuildPacket, SixteenBitFieldsWithHighByteFFGoOutExactly) {
  const Bytes data(0xFF00, 0x01);  // length 0xFF00, checksum 0xFF00
  const Bytes packet = BuildPacket(0x09, cmd::DATA, data);
  ASSERT_EQ(packet.size(), 4u + data.size() + 2u);
  EXPECT_EQ(packet[2], 0x00);
  EXPECT_EQ(packet[3], 0xFF);
  EXPECT_EQ(packet[packet.size() - 2], 0x00);
  EXPECT_EQ(packet[packet.size() - 1], 0xFF);
}

TEST(FixedPackets, MatchTheirBuiltForm) {
  EXPECT_EQ(Of(fixed::DirectoryCts), BuildControlPacket(0x09, cmd::CTS, 0xFFFF));
  EXPECT_EQ(Of(fixed::BackupCts), BuildControlPacket(0x09, cmd::CTS, 0x0400));
  EXPECT_EQ(Of(fixed::ScreenshotRequest), BuildControlPacket(0x09, cmd::SCR));
  EXPECT_EQ(Of(fixed::EndOfTransmission), BuildControlPacket(0x09, cmd::EOT));
  EXPECT_EQ(Of(fixed::Acknowledge), BuildControlPacket(0x09, cmd::ACK));
  EXPECT_EQ(Of(fixed::ClearToSend), BuildControlPacket(0x09, cmd::CTS));
  EXPECT_EQ(Of(fixed::ReadyCheck), BuildControlPacket(0x09, cmd::RDY));
  // The backup block header carries only size and type: length 5, checksum 0x001D.
  Bytes block_data{0, 0, 0, 0, kTypeBackup};
  EXPECT_EQ(Of(fixed::BackupBlockHeader), BuildPacket(0x09, cmd::VAR, block_data));
}

TEST(VariableImage, IsBigEndianLengthThenContents) {
  Bytes contents(0x0123);
  std::iota(contents.begin(), contents.end(), std::uint8_t{0});
  const Bytes image = EncodeVariableImage(contents);
  ASSERT_EQ(image.size(), contents.size() + 2);
  EXPECT_EQ(image[0], 0x01);
  EXPECT_EQ(image[1], 0x23);
  EXPECT_TRUE(std::equal(contents.begin(), contents.end(), image.begin() + 2));
}

}  // namespace
}  // namespace vantora
