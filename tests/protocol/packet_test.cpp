/*
 * Checks, without a link or a calculator, that the protocol's encoders give exact bytes. Variable
 * headers become packet data, BuildPacket frames them with id, command, length and checksum, and
 * the ready-made TI-92 packets are compared whole with literal byte lists. Expected bytes are
 * written out instead of being computed by the encoders, so a mistake in a shared encoder cannot
 * cancel itself out.
 */
#include "protocol/packet.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vantora {
namespace {

// 257 bytes of 0xFF sum to exactly 0xFFFF, the largest value that fits; one more gives 0x100FE, of
// which 0x00FE stays. The last check adds type 0x1D and name length 0x0B to the name's sum and
// gets the checksum that ends the backup request.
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

// The length 6 and the checksum 0x0019 cover the data alone. Counting the four leading bytes in as
// well would make the checksum 0xCA.
TEST(BuildPacket, LaysOutIdCommandLengthDataChecksum) {
  const Bytes packet = BuildPacket(0x09, cmd::REQ, EncodeVariableHeader({0, kTypeDirectory, ""}));
  EXPECT_EQ(packet, (Bytes{0x09, 0xA2, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00, 0x19, 0x00}));
}

TEST(BuildPacket, SixteenBitFieldsWithHighByteFFGoOutExactly) {
  // Every byte is 1, so the sum equals the count and one block of data puts 0xFF into the high
  // byte of both fields.
  const Bytes data(0xFF00, 0x01);  // length 0xFF00, checksum 0xFF00
  const Bytes packet = BuildPacket(0x09, cmd::DATA, data);
  ASSERT_EQ(packet.size(), 4u + data.size() + 2u);
  EXPECT_EQ(packet[2], 0x00);
  EXPECT_EQ(packet[3], 0xFF);
  EXPECT_EQ(packet[packet.size() - 2], 0x00);
  EXPECT_EQ(packet[packet.size() - 1], 0xFF);
}

// What the PC sends a TI-92, byte for byte as the link protocol documentation shows it.
TEST(Ti92Packets, AreTheDocumentedBytes) {
  const CalcModel& ti92 = kTi92Model;
  const struct {
    const char* what;
    Bytes built;
    Bytes expected;
  } cases[] = {
      {"directory request", packets::DirectoryRequest(ti92),
       {0x09, 0xA2, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00, 0x19, 0x00}},
      {"backup request", packets::BackupRequest(ti92),
       {0x09, 0xA2, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1D, 0x0B, 'm', 'a', 'i', 'n', '\\', 'b', 'a', 'c', 'k',
        'u', 'p', 0x9F, 0x04}},
      {"ROM version request", packets::RomVersionRequest(ti92),
       {0x09, 0xA2, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1D, 0x0C, 'm', 'a', 'i', 'n', '\\', 'v', 'e', 'r', 's',
        'i', 'o', 'n', 0x30, 0x05}},
      {"screenshot request", packets::ScreenshotRequest(ti92), {0x09, 0x6D, 0x00, 0x00}},
      {"ACK and the listing's CTS", packets::AckAndCts(ti92, packets::kDirectoryCtsLength),
       {0x09, 0x56, 0x00, 0x00, 0x09, 0x09, 0xFF, 0xFF}},
      {"ACK and a backup's CTS", packets::AckAndCts(ti92, packets::BackupCtsLength(ti92)),
       {0x09, 0x56, 0x00, 0x00, 0x09, 0x09, 0x00, 0x04}},
      {"ACK and CTS", packets::AckAndCts(ti92), {0x09, 0x56, 0x00, 0x00, 0x09, 0x09, 0x00, 0x00}},
      {"EOT", packets::Control(ti92, cmd::EOT), {0x09, 0x92, 0x00, 0x00}},
      {"ERR", packets::Control(ti92, cmd::ERR), {0x09, 0x5A, 0x00, 0x00}},
      {"backup header, 2500 bytes of ROM 2.01", packets::BackupHeader(ti92, 2500, "2.01"),
       {0x09, 0x06, 0x0A, 0x00, 0xC4, 0x09, 0x00, 0x00, 0x1D, 0x04, '2', '.', '0', '1', 0xAF, 0x01}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected) << c.what;
}

// The length in front of the contents goes high byte first, unlike the size in a variable header.
// 0x0123 has two different bytes, so a swapped order shows.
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
