/*
 * Runs a VirtualTi92 behind a PtyLink and talks to it as the PC would, through a pseudo-terminal.
 * SimCalculator joins the two and serves in the background, so a test writes packet bytes, reads
 * the reply, and then checks the calculator's record of what it received. Faults and queued
 * replies change how it answers while it is running. Because the two sides run concurrently, tests
 * wait for a recorded packet before relying on the history, and prove silence by waiting for a
 * quiet period.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "pty_client.h"
#include "sim/test_bytes.h"
#include "sim/virtual_ti92.h"
#include "support/eventually.h"
#include "support/sim_timing.h"

namespace vantora::sim {
namespace {

using namespace std::chrono_literals;

using test::kCalcAck;
using test::kPcRdy;
// Long enough that a reply that is coming would have come.
using test::kQuiet;

// Member order matters: pc_ opens the slave path, so link_ must exist first, and running_ comes
// last so that it is destroyed first, while the link and calculator it refers to are still alive.
class SerialCalculator : public ::testing::Test {
 protected:
  SerialCalculator() {
    calculator_.SetPacketTimeout(2000ms);
    running_ = std::make_unique<SimCalculator>(link_, calculator_);
  }

  template <typename Change>
  void SetFaults(Change change) {
    // Changes a copy and writes it back whole, so faults set earlier in a test stay in force
    // unless the lambda touches them.
    Faults faults = calculator_.GetFaults();
    change(faults);
    calculator_.SetFaults(faults);
  }

  PtyLink link_;
  VirtualTi92 calculator_;
  test::PtyClient pc_{link_.SlavePath()};
  std::unique_ptr<SimCalculator> running_;
};

TEST_F(SerialCalculator, AnswersAReadyCheckWithAnAck) {
  ASSERT_TRUE(pc_.Write(kPcRdy));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  // The ACK alone is not taken as proof that the packet is already in the history.
  ASSERT_TRUE(calculator_.WaitForPackets(1, vantora::test::kHangGuard));
  const auto packets = calculator_.ReceivedPackets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].bytes, kPcRdy);
  EXPECT_TRUE(packets[0].checksum_ok);
  EXPECT_EQ(calculator_.ReceivedByteCount(), 4u);
  // Nothing more than the one ACK.
  EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet).empty());
}

TEST_F(SerialCalculator, SkipsBytesBeforeAPacketButCountsThem) {
  // The first four bytes include the start of a calculator's own ACK, 0x89, 0x56, which is no PC
  // packet. They are skipped but counted, giving 8.
  ASSERT_TRUE(pc_.Write({0x00, 0xFF, 0x89, 0x56, 0x09, 0x68, 0x00, 0x00}));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  ASSERT_TRUE(calculator_.WaitForPackets(1, vantora::test::kHangGuard));
  EXPECT_EQ(calculator_.ReceivedPackets()[0].bytes, kPcRdy);
  EXPECT_EQ(calculator_.ReceivedByteCount(), 8u);
}

TEST_F(SerialCalculator, APacketSplitWithPausesIsStillWhole) {
  ASSERT_TRUE(pc_.Write({0x09}));
  // The pauses stay far below the fixture's 2000 ms packet time-out, so the unfinished packet is
  // kept.
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(pc_.Write({0x68, 0x00}));
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(pc_.Write({0x00}));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
}

TEST_F(SerialCalculator, APacketThatStallsIsDroppedAndTheReaderResynchronises) {
  calculator_.SetPacketTimeout(100ms);
  ASSERT_TRUE(pc_.Write({0x09, 0x68}));
  // The stall counts from when the calculator has read the half, and only while it runs.
  ASSERT_TRUE(vantora::test::Eventually([&] { return calculator_.ReceivedByteCount() == 2; }));
  // Five times the packet time-out, which leaves room for a slow scheduler.
  std::this_thread::sleep_for(500ms);
  // Kept, the stalled half would swallow this packet's first two bytes.
  ASSERT_TRUE(pc_.Write(kPcRdy));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  const auto packets = calculator_.ReceivedPackets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].bytes, kPcRdy);
  // The dropped half still counts: 2 bytes plus the 4 of the ready check.
  EXPECT_EQ(calculator_.ReceivedByteCount(), 6u);
}

TEST_F(SerialCalculator, RecordsEveryPacketAndAnswersOnlyThoseThatStartAnExchange) {
  // The sum 0x01 + 0x02 + 0xFF is 0x102, sent as 0x02, 0x01. The next packet's data adds up to 6
  // but carries 7.
  const Bytes good_data{0x09, 0x15, 0x03, 0x00, 0x01, 0x02, 0xFF, 0x02, 0x01};
  const Bytes bad_data{0x09, 0x15, 0x03, 0x00, 0x01, 0x02, 0x03, 0x07, 0x00};
  const Bytes directory_cts{0x09, 0x09, 0xFF, 0xFF};
  const Bytes stray_ack{0x09, 0x56, 0x00, 0x00};
  const Bytes eot{0x09, 0x92, 0x00, 0x00};
  Bytes all;
  // The ready check goes last, so the single ACK also shows that the bad checksum and the stray
  // packets before it did not upset the reader.
  for (const Bytes* packet : {&good_data, &bad_data, &directory_cts, &stray_ack, &eot, &kPcRdy}) {
    all.insert(all.end(), packet->begin(), packet->end());
  }
  ASSERT_TRUE(pc_.Write(all));

  EXPECT_EQ(pc_.Read(4), kCalcAck);
  EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet).empty());
  ASSERT_TRUE(calculator_.WaitForPackets(6, vantora::test::kHangGuard));
  const auto packets = calculator_.ReceivedPackets();
  ASSERT_EQ(packets.size(), 6u);
  EXPECT_EQ(packets[0].bytes, good_data);
  EXPECT_TRUE(packets[0].checksum_ok);
  EXPECT_EQ(packets[1].bytes, bad_data);
  EXPECT_FALSE(packets[1].checksum_ok);
  EXPECT_EQ(packets[2].bytes, directory_cts);
  EXPECT_EQ(packets[3].bytes, stray_ack);
  EXPECT_EQ(packets[4].bytes, eot);
  EXPECT_EQ(packets[5].bytes, kPcRdy);
  EXPECT_EQ(calculator_.ReceivedByteCount(), all.size());

  calculator_.ClearHistory();
  EXPECT_TRUE(calculator_.ReceivedPackets().empty());
  EXPECT_EQ(calculator_.ReceivedByteCount(), 0u);
}

TEST_F(SerialCalculator, SilentReadsButNeverAnswers) {
  SetFaults([](Faults& f) { f.silent = true; });
  ASSERT_TRUE(pc_.Write(kPcRdy));
  // Once the packet is recorded, the quiet that follows means a withheld answer, not a request
  // that never arrived.
  ASSERT_TRUE(calculator_.WaitForPackets(1, vantora::test::kHangGuard));
  EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet).empty());

  // Unsolicited bytes are the test's own wish and go out anyway.
  calculator_.QueueUnsolicited({0x01, 0x02});
  EXPECT_EQ(pc_.Read(2), (Bytes{0x01, 0x02}));

  SetFaults([](Faults& f) { f.silent = false; });
  ASSERT_TRUE(pc_.Write(kPcRdy));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
}

TEST_F(SerialCalculator, AckCommandFaultSendsACtsInstead) {
  // Only the command byte of the ACK changes, from 0x56 to 0x09. Machine id and length stay.
  SetFaults([](Faults& f) { f.ack_command = 0x09; });
  ASSERT_TRUE(pc_.Write(kPcRdy));
  EXPECT_EQ(pc_.Read(4), (Bytes{0x89, 0x09, 0x00, 0x00}));
}

TEST_F(SerialCalculator, JunkFlowsWithoutTheMachineIdThenStops) {
  SetFaults([](Faults& f) { f.junk_reply_ms = 100; });
  ASSERT_TRUE(pc_.Write(kPcRdy));
  const Bytes junk = pc_.ReadUntilQuiet(kQuiet);
  // About 95 bytes at 9600 baud; the exact count depends on the scheduler.
  EXPECT_GT(junk.size(), 20u);
  EXPECT_LT(junk.size(), 2000u);
  // Without 0x89 the PC can find no start of a TI-92 packet in the junk.
  EXPECT_EQ(std::count(junk.begin(), junk.end(), 0x89), 0);
  // At least one byte must differ from the first, so a constant fill would fail. For empty junk
  // the lambda is never called, so junk[0] is not read.
  EXPECT_GT(std::count_if(junk.begin(), junk.end(), [&](std::uint8_t b) { return b != junk[0]; }), 0);

  SetFaults([](Faults& f) { f.junk_reply_ms = 0; });
  ASSERT_TRUE(pc_.Write(kPcRdy));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
}

TEST_F(SerialCalculator, TruncatedReplyStopsAfterTheGivenBytes) {
  // Zero is a real limit here, meaning no reply at all, not that the fault is off.
  for (int keep : {2, 0}) {
    SCOPED_TRACE(keep);
    SetFaults([keep](Faults& f) { f.truncate_reply_after = keep; });
    ASSERT_TRUE(pc_.Write(kPcRdy));
    EXPECT_EQ(pc_.ReadUntilQuiet(kQuiet),
              Bytes(kCalcAck.begin(), kCalcAck.begin() + static_cast<std::ptrdiff_t>(keep)));
  }
  // A limit beyond the four bytes of the ACK leaves the reply whole.
  SetFaults([](Faults& f) { f.truncate_reply_after = 10; });
  ASSERT_TRUE(pc_.Write(kPcRdy));
  EXPECT_EQ(pc_.ReadUntilQuiet(kQuiet), kCalcAck);
}

TEST_F(SerialCalculator, RawReplyAnswersTheNextPacketOnce) {
  // Raw replies are used up in the order queued, one for each packet received. The third packet
  // finds the queue empty and gets the normal ACK.
  calculator_.QueueRawReply({0x89, 0x6D, 0x01});
  calculator_.QueueRawReply({0x89, 0x15});
  // The raw reply answers even a packet the calculator would otherwise ignore.
  ASSERT_TRUE(pc_.Write({0x09, 0x6D, 0x00, 0x00}));
  EXPECT_EQ(pc_.Read(3), (Bytes{0x89, 0x6D, 0x01}));
  ASSERT_TRUE(pc_.Write(kPcRdy));
  EXPECT_EQ(pc_.Read(2), (Bytes{0x89, 0x15}));
  ASSERT_TRUE(pc_.Write(kPcRdy));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
}

TEST_F(SerialCalculator, ReplyDelayHoldsTheReplyBack) {
  SetFaults([](Faults& f) { f.reply_delay_ms = 500; });
  ASSERT_TRUE(pc_.Write(kPcRdy));
  // The 150 ms window closes well before the 500 ms delay ends, and the default quiet time of the
  // next read covers the rest.
  EXPECT_TRUE(pc_.ReadUntilQuiet(150ms).empty());
  EXPECT_EQ(pc_.Read(4), kCalcAck);
}

TEST_F(SerialCalculator, PacedBytesArriveIntact) {
  SetFaults([](Faults& f) { f.pace_9600 = true; });
  Bytes stream;
  // Multiplying by 7 modulo 256 gives 64 different values (i = 37 gives 259, stored as 3), so a
  // lost, repeated or swapped byte shows up in the comparison.
  for (int i = 0; i < 64; ++i) stream.push_back(static_cast<std::uint8_t>(i * 7));
  calculator_.QueueUnsolicited(stream);
  EXPECT_EQ(pc_.Read(stream.size()), stream);
  ASSERT_TRUE(pc_.Write(kPcRdy));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
}

TEST_F(SerialCalculator, StillAnswersAfterThePortIsClosedAndReopened) {
  ASSERT_TRUE(pc_.Write(kPcRdy));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  for (int round = 0; round < 3; ++round) {
    pc_.Close();
    // Leaves the calculator running for a while with no client on the port, a state it must
    // survive without being restarted.
    std::this_thread::sleep_for(50ms);
    pc_.Open(link_.SlavePath());
    ASSERT_TRUE(pc_.IsOpen());
    ASSERT_TRUE(pc_.Write(kPcRdy));
    EXPECT_EQ(pc_.Read(4), kCalcAck);
  }
}

TEST(SimCalculator, StopsPromptlyWhileAReplyIsDelayedAndServesAgainAfterwards) {
  PtyLink link;
  VirtualTi92 calculator;
  test::PtyClient pc(link.SlavePath());
  Faults faults;
  faults.reply_delay_ms = 60'000;
  calculator.SetFaults(faults);
  {
    SimCalculator running(link, calculator);
    ASSERT_TRUE(pc.Write(kPcRdy));
    // The packet must have been received before the scope ends, otherwise the stop could come
    // before there is any reply to delay.
    ASSERT_TRUE(calculator.WaitForPackets(1, vantora::test::kHangGuard));
  }  // would hang for a minute if the delay ignored the stop

  calculator.SetFaults(Faults{});
  // A second SimCalculator on the same link must be able to serve although the first one was
  // stopped, with the client's port left open throughout.
  SimCalculator running(link, calculator);
  ASSERT_TRUE(pc.Write(kPcRdy));
  EXPECT_EQ(pc.Read(4), kCalcAck);
}

}  // namespace
}  // namespace vantora::sim
