// Packets leave the link byte for byte as the calculator must see them, on both cables.
#include <gtest/gtest.h>

#include "protocol/packet.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"
#include "support/eventually.h"

namespace vantora {
namespace {

using test::Cable;

class PacketsOnTheWire : public ::testing::TestWithParam<Cable> {
 protected:
  // A timeout marks the test as failed but still returns what did arrive. The result is the whole
  // history, which can hold more than count packets, so callers check its size before they index
  // it.
  std::vector<Bytes> Received(std::size_t count) {
    EXPECT_TRUE(cable_.calculator().WaitForPackets(count, test::kHangGuard));
    std::vector<Bytes> packets;
    for (const auto& packet : cable_.calculator().ReceivedPackets()) packets.push_back(packet.bytes);
    return packets;
  }
  // Must stay above cable_, whose initializer uses it: members are built in the order they are
  // declared.
  test::ScriptedHost host_;
  test::SimCable cable_{GetParam(), host_};
};

TEST_P(PacketsOnTheWire, FixedPacketsArriveExactly) {
  // Only the packets matter here; a calculator answering the requests would talk over them.
  sim::Faults quiet;
  quiet.silent = true;
  cable_.calculator().SetFaults(quiet);
  const CalcModel& ti92 = kTi92Model;
  const std::vector<Bytes> packets{packets::DirectoryRequest(ti92),    packets::BackupRequest(ti92),
                                   packets::RomVersionRequest(ti92),   packets::ScreenshotRequest(ti92),
                                   packets::BackupHeader(ti92, 1024, "2.01"), packets::Control(ti92, cmd::EOT)};
  // The ready-made packets go out first and the link's own ACK and CTS last, so the history must
  // hold six packets and then these two, at indexes 6 and 7.
  for (const auto& packet : packets) SendPacket(cable_.link(), packet);
  cable_.link().SendAck();
  cable_.link().SendCts();

  const std::vector<Bytes> received = Received(packets.size() + 2);
  ASSERT_EQ(received.size(), packets.size() + 2);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(received[i], packets[i]) << "packet " << i;
  }
  EXPECT_EQ(received[packets.size()], packets::Control(ti92, cmd::ACK));
  EXPECT_EQ(received[packets.size() + 1], packets::Control(ti92, cmd::CTS));
  for (const auto& packet : cable_.calculator().ReceivedPackets()) EXPECT_TRUE(packet.checksum_ok);
}

// The header is 4 size bytes, a type, a name length and 10 characters, so 16 bytes of data travel
// in a packet of 22. Comparing with BuildPacket covers both the WithData helper and the trip over
// the cable.
TEST_P(PacketsOnTheWire, BuiltPacketCarriesItsChecksum) {
  const Bytes header = EncodeVariableHeader({0x0012, 0x0B, "main\\notes"});
  SendPacket(cable_.link(), packets::WithData(kTi92Model, cmd::VAR, header));
  const std::vector<Bytes> received = Received(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], BuildPacket(0x09, cmd::VAR, header));
}

// Runs each test once per cable; the lambda puts the cable's name into the test name, so a failure
// tells which cable it was.
INSTANTIATE_TEST_SUITE_P(Cables, PacketsOnTheWire, ::testing::Values(Cable::Serial, Cable::Parallel, Cable::Black, Cable::Usb),
                         [](const ::testing::TestParamInfo<Cable>& param_info) {
                           return test::CableName(param_info.param);
                         });

}  // namespace
}  // namespace vantora
