// Packets on the serial cable: one write each, the waiting input purged once before it, a
// time budget for the whole packet, and a long packet that stays stoppable while it goes out.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <numeric>
#include <string>
#include <thread>

#include "link/link_messages.h"
#include "link/serial_port.h"
#include "link/tti92.h"
#include "protocol/packet.h"
#include "support/eventually.h"
#include "support/quiet_far_end.h"
#include "support/raised_message.h"
#include "support/scripted_host.h"

namespace vantora {
namespace {

// A packet larger than a pseudo-terminal holds, so its end waits until the far end reads.
constexpr std::size_t kLongPacket = 60000;
constexpr int kQuietMs = 300;

class PacketOnSerialLine : public ::testing::Test {
 protected:
  PacketOnSerialLine() {
    serial_.SetDevice(far_.DevicePath());
    serial_.OnTransmit = [this](TSerialPort&, const std::string&) { ++writes_; };
    link_.SerialPort = &serial_;
    link_.Cabletype = CableType::Serial;
    link_.TimeOut = 2000;
    link_.OpenPort();
  }
  ~PacketOnSerialLine() override { link_.ClosePort(); }

  test::ScriptedHost host_;
  test::QuietFarEnd far_;
  TSerialPort serial_;
  TTI92 link_{host_};
  int writes_ = 0;
};

TEST_F(PacketOnSerialLine, EachPacketIsOneWriteAndWhatWaitedBeforeIsPurgedOrKept) {
  Bytes data(1000);
  std::iota(data.begin(), data.end(), std::uint8_t{0});
  Bytes expected = BuildPacket(0x09, cmd::DATA, data);
  const Bytes ack = BuildControlPacket(0x09, cmd::ACK);
  expected.insert(expected.end(), ack.begin(), ack.end());
  const Bytes stale{0x89, 0x56, 0x00, 0x00};

  for (const auto input : {TTI92::WaitingInput::Purge, TTI92::WaitingInput::Keep}) {
    const bool keep = input == TTI92::WaitingInput::Keep;
    SCOPED_TRACE(keep ? "keep" : "purge");
    writes_ = 0;
    serial_.PurgeInput();
    ASSERT_TRUE(far_.Write(stale));
    ASSERT_TRUE(test::Eventually([&] { return serial_.WaitingBytes() == 4; }));
    link_.SendBlock(BuildPacket(0x09, cmd::DATA, data), {}, input);
    link_.SendBlock(ack, {}, input);
    EXPECT_EQ(writes_, 2);
    EXPECT_EQ(far_.Read(expected.size(), kQuietMs), expected);
    EXPECT_EQ(serial_.WaitingBytes(), keep ? 4 : 0);
    EXPECT_EQ(serial_.ReadByte(), keep ? 0x89 : -1);
  }
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(PacketOnSerialLine, APacketHasTheBudgetOfAllItsBytes) {
  // The far end reads only well after one byte's budget; the packet's budget covers that.
  link_.TimeOut = 20;
  const Bytes packet(kLongPacket, 0x41);
  std::atomic<std::size_t> arrived{0};
  std::thread far_end([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    arrived = far_.Read(packet.size(), static_cast<int>(test::kHangGuard.count())).size();
  });
  std::size_t last_reported = 0;
  EXPECT_EQ(test::RaisedMessage([&] { link_.SendBlock(packet, [&](std::size_t sent) { last_reported = sent; }); }),
            "(nothing raised)");
  far_end.join();
  EXPECT_EQ(arrived, packet.size());
  EXPECT_EQ(last_reported, packet.size());
}

TEST_F(PacketOnSerialLine, ALongPacketStopsMidWayOnAbortOrACutTimeOut) {
  struct Case {
    const char* name;
    std::function<void(TTI92&)> on_pump;
    std::string message;
  };
  const std::vector<Case> cases{
      {"abort", [](TTI92& link) { link.AbortRequested = true; }, kAbortedMessage},
      // What Kestrel does when its window closes.
      {"time-out cut to 0", [](TTI92& link) { link.TimeOut = 0; },
       std::string(kSendTimeoutMessage) + "-1" + kSendTimeoutSuffix},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_.AbortRequested = false;
    // A budget of a minute for the packet: only the pump's action can end it early.
    link_.TimeOut = 1;
    host_.pumps = 0;
    host_.on_pump = [&] { c.on_pump(link_); };
    std::size_t last_reported = 0;
    const Bytes packet(kLongPacket, 0x42);
    EXPECT_EQ(test::RaisedMessage([&] { link_.SendBlock(packet, [&](std::size_t sent) { last_reported = sent; }); }),
              c.message);
    host_.on_pump = nullptr;
    EXPECT_GT(host_.pumps, 0);
    EXPECT_LT(last_reported, packet.size());
    // The far end never gets the rest of the packet.
    EXPECT_LT(far_.Read(packet.size(), kQuietMs).size(), packet.size());
  }
}

}  // namespace
}  // namespace vantora
