// The link against the virtual TI-92 on both cables: serial over a real
// pseudo-terminal, parallel over the simulated two-line port.
#include "link/tti92.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "protocol/packet.h"
#include "support/raised_message.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"
#include "support/eventually.h"

namespace vantora {
namespace {

using test::Cable;

// Each test here runs once per cable, with a real TTI92 link on one end and the simulated
// calculator on the other. Tests steer the calculator through its faults and queued replies, then
// judge the link by its return values, raised messages, lamp colours and the host's recorded pumps
// and sleeps.
class LinkOnCable : public ::testing::TestWithParam<Cable> {
 protected:
  LinkOnCable() {
    cable_.link().CalcReadyIndicator = &lamp_;
    host_.pumps = 0;  // opening the serial port pumps once
  }

  TTI92& link() { return cable_.link(); }
  sim::VirtualTi92& calc() { return cable_.calculator(); }
  // Changes a copy of the faults now in force and writes it back, so faults set earlier in a test
  // stay set.
  void SetFaults(const std::function<void(sim::Faults&)>& change) {
    sim::Faults faults = calc().GetFaults();
    change(faults);
    calc().SetFaults(faults);
  }
  // The packets the calculator took, as bytes.
  std::vector<Bytes> Received(std::size_t count) {
    // The function returns a value, so it cannot use ASSERT. When too few packets arrive the test
    // goes on with a short list, and a caller that indexes it must check the size first.
    EXPECT_TRUE(calc().WaitForPackets(count, test::kHangGuard));
    std::vector<Bytes> packets;
    for (const auto& packet : calc().ReceivedPackets()) packets.push_back(packet.bytes);
    return packets;
  }

  // The order of these members matters: cable_ is built with host_, so host_ must be constructed
  // before it and destroyed after it.
  test::ScriptedHost host_;
  test::RecordingIndicator lamp_;
  test::SimCable cable_{GetParam(), host_};
};

TEST_P(LinkOnCable, ReadyCheckGoesGreenWithoutPumping) {
  EXPECT_TRUE(link().CheckReady());
  EXPECT_EQ(lamp_.colors, std::vector<RgbColor>{kReadyGreen});
  EXPECT_TRUE(host_.sleeps.empty()) << "the calculator takes the next packet at once";
  EXPECT_EQ(host_.pumps, 0);  // a byte done within 700 ms never yields
  EXPECT_EQ(Received(1), (std::vector<Bytes>{{0x09, 0x68, 0x00, 0x00}}));
}

TEST_P(LinkOnCable, SilentCalculatorIsNotReadyAndTheLampTurnsRed) {
  SetFaults([](sim::Faults& f) { f.silent = true; });
  link().TimeOut = 300;
  EXPECT_EQ(test::RaisedMessage([&] { link().CheckReady(); }), kNotReadyMessage);
  EXPECT_EQ(lamp_.colors, std::vector<RgbColor>{kNotReadyRed});
}

TEST_P(LinkOnCable, ReplyThatIsNoAcknowledgementLeavesTheLampAlone) {
  // A reply does arrive, only with the wrong command, so CheckReady returns false instead of
  // raising. The lamp gets neither colour, unlike the red of a silent line.
  SetFaults([](sim::Faults& f) { f.ack_command = 0x33; });
  EXPECT_FALSE(link().CheckReady());
  EXPECT_TRUE(lamp_.colors.empty());
}

TEST_P(LinkOnCable, GetAckTakesAckOrCtsAndGetCtsOnlyCts) {
  struct Case {
    Bytes reply;
    bool ack;
    bool cts;
  };
  const std::vector<Case> cases{
      {{0x89, 0x56, 0x00, 0x00}, true, false},
      {{0x89, 0x09, 0x00, 0x00}, true, true},
      {{0x12, 0x34, 0x89, 0x09, 0x00, 0x00}, true, true},  // bytes before the machine id are skipped
      {{0x89, 0x92, 0x00, 0x00}, false, false},
  };
  for (const Case& c : cases) {
    // The queued bytes answer the next packet in place of the normal acknowledgement. Reading
    // consumes them, so GetAck and GetCts each need their own queue and request.
    calc().QueueRawReply(c.reply);
    link().SendReadyCheck();
    EXPECT_EQ(link().GetAck(), c.ack);
    calc().QueueRawReply(c.reply);
    link().SendReadyCheck();
    const bool cts = link().GetCts();
    EXPECT_EQ(cts, c.cts);
    if (!cts) {
      // A refused CTS leaves the reply's length field unread.
      EXPECT_EQ(link().GetByte(), 0x00);
      // Taking both zero bytes also empties the line, so the next case starts with its own reply.
      EXPECT_EQ(link().GetByte(), 0x00);
    }
  }
}

TEST_P(LinkOnCable, GetAckGivesUpOnBytesThatNeverCarryTheMachineId) {
  // Bytes keep coming for 2600 ms, so this is not silence: the search for the machine id has to
  // give up by itself and return false, where a silent line raises the receive timeout.
  SetFaults([](sim::Faults& f) { f.junk_reply_ms = 2600; });
  link().SendReadyCheck();
  EXPECT_FALSE(link().GetAck());
}

TEST_P(LinkOnCable, GetAckOnSilenceRaisesTheReceiveTimeout) {
  SetFaults([](sim::Faults& f) { f.silent = true; });
  link().TimeOut = 300;
  link().SendReadyCheck();
  EXPECT_EQ(test::RaisedMessage([&] { link().GetAck(); }), kReceiveTimeoutMessage);
}

TEST_P(LinkOnCable, AbortDuringAWaitTakesEffectWhenTheByteArrives) {
  // The delay must exceed the 700 ms a wait runs before it pumps, or on_pump would not get to set
  // the flag before the byte arrives. The 5000 ms timeout leaves room for the late reply.
  SetFaults([](sim::Faults& f) { f.reply_delay_ms = 1000; });
  link().TimeOut = 5000;
  host_.on_pump = [&] { link().AbortRequested = true; };  // pressed while the window runs
  link().SendReadyCheck();
  EXPECT_EQ(test::RaisedMessage([&] { link().GetByte(); }), kAbortedMessage);
  EXPECT_GT(host_.pumps, 0);
  // The byte that ended the wait was taken; the rest of the reply follows it.
  host_.on_pump = nullptr;
  // The aborted GetByte already took 0x89, so 0x56 is next. on_pump is cleared first, so that a
  // pump during this read cannot request the abort again.
  link().AbortRequested = false;
  EXPECT_EQ(link().GetByte(), 0x56);
}

TEST_P(LinkOnCable, AbortOnASilentLineWaitsForTheTimeout) {
  SetFaults([](sim::Faults& f) { f.silent = true; });
  // 900 ms runs past the 700 ms without pumping, so the press happens inside the window. With no
  // byte to end the wait, the timeout is raised and not the abort.
  link().TimeOut = 900;
  host_.on_pump = [&] { link().AbortRequested = true; };
  EXPECT_EQ(test::RaisedMessage([&] { link().GetByte(); }), kReceiveTimeoutMessage);
  EXPECT_GT(host_.pumps, 1);  // it kept waiting past the press
}

TEST_P(LinkOnCable, SendWordAndSendStringPutExactBytesOnTheWire) {
  // Words go out low byte first, so 0xFF12 becomes 0x12, 0xFF, and the return value holds the same
  // two bytes.
  EXPECT_EQ(link().SendWord(0xFF12), std::string("\x12\xFF", 2));
  link().SendByte(0x09);  // the two bytes above were junk before a packet: skipped
  link().SendByte(0x15);
  link().SendWord(0x0002);
  // This word is the packet's data. Its bytes add up to 0x51 + 0x01 = 0x52, the checksum sent
  // next.
  EXPECT_EQ(link().SendWord(0x0151), std::string("\x51\x01", 2));
  link().SendWord(0x0052);
  // 257 bytes of 0xFF sum to 257 * 255 = 65535, the largest value a 16-bit checksum holds, and the
  // length needs both of its bytes.
  SendPacket(link(), BuildPacket(0x09, 0x15, Bytes(257, 0xFF)));  // length 0x0101, checksum 0xFFFF
  std::string text(200, '\0');
  // The values 0 to 199 include a zero byte, the machine id 0x09 and bytes above 0x7F, so text
  // that stopped at a zero or was altered on the way would show.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i);
  link().SendByte(0x09);
  link().SendByte(0x15);
  link().SendWord(200);
  link().SendString(text);
  link().SendWord(PacketChecksum(text));

  const std::vector<Bytes> packets = Received(3);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0], (Bytes{0x09, 0x15, 0x02, 0x00, 0x51, 0x01, 0x52, 0x00}));
  EXPECT_EQ(packets[1], BuildPacket(0x09, 0x15, Bytes(257, 0xFF)));
  EXPECT_EQ(packets[2], BuildPacket(0x09, 0x15, Bytes(text.begin(), text.end())));
  for (const auto& packet : calc().ReceivedPackets()) EXPECT_TRUE(packet.checksum_ok);
}

TEST_P(LinkOnCable, SilentCalculatorTimesOutAReceive) {
  SetFaults([](sim::Faults& f) { f.silent = true; });
  link().TimeOut = 250;
  EXPECT_EQ(test::RaisedMessage([&] { link().GetByte(); }), kReceiveTimeoutMessage);
}

TEST_P(LinkOnCable, ReplyCutShortTimesOutTheNextByte) {
  // The acknowledgement has four bytes. Two arrive, and the third read must time out rather than
  // return a made-up byte.
  SetFaults([](sim::Faults& f) { f.truncate_reply_after = 2; });
  link().TimeOut = 300;
  link().SendReadyCheck();
  EXPECT_EQ(link().GetByte(), 0x89);
  EXPECT_EQ(link().GetByte(), 0x56);
  EXPECT_EQ(test::RaisedMessage([&] { link().GetByte(); }), kReceiveTimeoutMessage);
}

TEST_P(LinkOnCable, RepliesPacedAtNineThousandSixHundredBaudArriveWhole) {
  SetFaults([](sim::Faults& f) { f.pace_9600 = true; });
  for (int i = 0; i < 5; ++i) {
    link().SendReadyCheck();
    EXPECT_TRUE(link().GetAck());
  }
}

// A packet followed at once by a wait for the reply must never lose a byte.
TEST_P(LinkOnCable, BackToBackExchangesLoseNothing) {
  constexpr int kRounds = 400;
  for (int i = 0; i < kRounds; ++i) {
    link().SendReadyCheck();
    // ASSERT stops at the first loss, because later rounds would be out of step and fail for the
    // same reason.
    ASSERT_TRUE(link().GetAck()) << "round " << i;
  }
  EXPECT_EQ(Received(kRounds).size(), static_cast<std::size_t>(kRounds));
}

// The cable's name becomes part of the test's full name. The tests' main picks out the USB runs by
// "Usb" in that name, so CableName must keep it for Cable::Usb.
INSTANTIATE_TEST_SUITE_P(Cables, LinkOnCable, ::testing::Values(Cable::Serial, Cable::Parallel, Cable::Black, Cable::Usb),
                         [](const ::testing::TestParamInfo<Cable>& param_info) { return test::CableName(param_info.param); });

}  // namespace
}  // namespace vantora
