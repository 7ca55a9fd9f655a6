#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "sim/test_bytes.h"
#include "sim/virtual_ti92.h"

namespace vantora::sim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kBase = 0x378;
constexpr std::uint16_t kStatus = kBase + 1;
constexpr std::uint8_t kLineA = 0x20;
constexpr std::uint8_t kLineB = 0x10;

// The PC's half of the bit handshake, polling the registers as the PC does.
class MiniPc {
 public:
  MiniPc(SimParallelPort& port, std::chrono::milliseconds byte_timeout)
      : port_(port), timeout_(byte_timeout) {}

  // Bits sent with the calculator's full answer: 8 for a whole byte. Stops after max_bits.
  int SendByte(std::uint8_t value, int max_bits = 8) {
    const auto deadline = Clock::now() + timeout_;
    for (int bit = 0; bit < max_bits; ++bit) {
      if (!Await(deadline, [&] { return Lines() == (kLineA | kLineB); })) return bit;
      const bool one = ((value >> bit) & 1) != 0;
      const std::uint8_t answer = one ? kLineB : kLineA;
      port_.PortOut(kBase, one ? 2 : 1);
      const bool answered = Await(deadline, [&] { return (Lines() & answer) == 0; });
      port_.PortOut(kBase, 3);
      if (bit == 7) std::this_thread::sleep_for(held_off_after_last_bit);
      if (!answered || !Await(deadline, [&] { return (Lines() & answer) != 0; })) return bit;
    }
    return max_bits;
  }

  // How long the PC's thread is kept off the processor after letting go of a byte's last bit,
  // before it looks for the answer line to come back up.
  std::chrono::milliseconds held_off_after_last_bit{0};

  bool Send(const Bytes& bytes) {
    for (std::uint8_t byte : bytes) {
      if (SendByte(byte) != 8) return false;
    }
    return true;
  }

  // The byte, or nullopt on timeout; bits_in counts the bits that did arrive.
  std::optional<std::uint8_t> GetByte(int* bits_in = nullptr, std::uint8_t* partial = nullptr) {
    const auto deadline = Clock::now() + timeout_;
    std::uint8_t value = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (bits_in != nullptr) *bits_in = bit;
      if (partial != nullptr) *partial = value;
      if (!Await(deadline, [&] { return Lines() != (kLineA | kLineB); })) return std::nullopt;
      if (Lines() == kLineB) {  // line A pulled: a 1
        value = static_cast<std::uint8_t>(value | (1u << bit));
        port_.PortOut(kBase, 1);
        Await(deadline, [&] { return (Lines() & kLineA) != 0; });
      } else {
        port_.PortOut(kBase, 2);
        Await(deadline, [&] { return (Lines() & kLineB) != 0; });
      }
      port_.PortOut(kBase, 3);
    }
    if (bits_in != nullptr) *bits_in = 8;
    return value;
  }

  Bytes Get(std::size_t count) {
    Bytes bytes;
    while (bytes.size() < count) {
      const std::optional<std::uint8_t> byte = GetByte();
      if (!byte) break;
      bytes.push_back(*byte);
    }
    return bytes;
  }

 private:
  std::uint8_t Lines() { return port_.PortIn(kStatus) & (kLineA | kLineB); }

  template <typename Condition>
  static bool Await(Clock::time_point deadline, Condition condition) {
    while (!condition()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  SimParallelPort& port_;
  std::chrono::milliseconds timeout_;
};

using test::kCalcAck;
using test::kPcRdy;

TEST(SimParallelPortRegisters, LinesFollowBothSidesAndOtherBitsReadOne) {
  SimParallelPort port;
  EXPECT_EQ(port.PortIn(kStatus), 0xFF);
  struct Case {
    std::uint8_t data;
    std::uint8_t status;
  };
  for (const Case c : {Case{3, 0xFF}, Case{2, 0xDF}, Case{1, 0xEF}, Case{0, 0xCF}, Case{0xFC, 0xCF},
                       Case{0xFF, 0xFF}}) {
    SCOPED_TRACE(static_cast<int>(c.data));
    port.PortOut(kBase, c.data);
    EXPECT_EQ(port.DataRegister(), c.data);
    EXPECT_EQ(port.PortIn(kStatus), c.status);
  }
  EXPECT_EQ(port.DataRegister(), 255);

  // Other registers: writes ignored, reads 0xFF.
  port.PortOut(kBase + 2, 0);
  port.PortOut(0x278, 0);
  EXPECT_EQ(port.DataRegister(), 255);
  EXPECT_EQ(port.PortIn(kStatus), 0xFF);
  EXPECT_EQ(port.PortIn(kBase), 0xFF);
  EXPECT_EQ(port.PortIn(0x279), 0xFF);

  SimParallelPort other(0x278);
  other.PortOut(0x278, 2);
  EXPECT_EQ(other.PortIn(0x279), 0xDF);
  EXPECT_EQ(other.PortIn(kStatus), 0xFF);
}

TEST(SimParallelPortRegisters, ALineReadsLowWhileEitherSidePullsIt) {
  SimParallelPort port;
  port.HoldLine(Line::B, true);
  EXPECT_EQ(port.PortIn(kStatus), 0xEF);  // the PC releases both, B still low
  port.PortOut(kBase, 2);
  EXPECT_EQ(port.PortIn(kStatus), 0xCF);
  port.PortOut(kBase, 1);
  EXPECT_EQ(port.PortIn(kStatus), 0xEF);
  port.HoldLine(Line::B, false);
  EXPECT_EQ(port.PortIn(kStatus), 0xEF);  // now only the PC pulls B
  port.PortOut(kBase, 3);
  EXPECT_EQ(port.PortIn(kStatus), 0xFF);
  port.HoldLine(Line::A, true);
  EXPECT_EQ(port.PortIn(kStatus), 0xDF);
}

class ParallelCalculator : public ::testing::Test {
 protected:
  ParallelCalculator() {
    port_.SetHandshakeTimeout(100ms);
    calculator_.SetPacketTimeout(2000ms);
    running_ = std::make_unique<SimCalculator>(port_, calculator_);
  }

  template <typename Change>
  void SetFaults(Change change) {
    Faults faults = calculator_.GetFaults();
    change(faults);
    calculator_.SetFaults(faults);
  }

  SimParallelPort port_;
  VirtualTi92 calculator_;
  MiniPc pc_{port_, 150ms};
  std::unique_ptr<SimCalculator> running_;
};

TEST_F(ParallelCalculator, AnswersAReadyCheckBitByBit) {
  ASSERT_TRUE(pc_.Send(kPcRdy));
  EXPECT_EQ(pc_.Get(4), kCalcAck);
  const auto packets = calculator_.ReceivedPackets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].bytes, kPcRdy);
  EXPECT_EQ(port_.DataRegister(), 3);
  EXPECT_EQ(port_.PortIn(kStatus), 0xFF);

  // Every bit pattern survives the handshake.
  calculator_.QueueRawReply({0x00, 0xFF, 0xA5, 0x5A, 0x01, 0x80});
  ASSERT_TRUE(pc_.Send(kPcRdy));
  EXPECT_EQ(pc_.Get(6), (Bytes{0x00, 0xFF, 0xA5, 0x5A, 0x01, 0x80}));
}

TEST_F(ParallelCalculator, APcHeldOffAfterItsLastBitStillSeesTheAnswerEndBeforeTheReply) {
  // Ten times the calculator's least turnaround, well inside its handshake time-out.
  pc_.held_off_after_last_bit = 50ms;
  // The ready check's last bit is a 0, answered on line A; the reply's first bit pulls line A.
  ASSERT_TRUE(pc_.Send(kPcRdy));
  EXPECT_EQ(pc_.Get(4), kCalcAck);
  ASSERT_TRUE(pc_.Send(kPcRdy));
  EXPECT_EQ(pc_.Get(4), kCalcAck);
}

TEST_F(ParallelCalculator, SendsUnsolicitedBytes) {
  calculator_.QueueUnsolicited({0x89, 0x15, 0x00});
  EXPECT_EQ(pc_.Get(3), (Bytes{0x89, 0x15, 0x00}));
}

TEST_F(ParallelCalculator, AHeldLineKeepsThePcFromEverSeeingIdle) {
  port_.HoldLine(Line::A, true);
  EXPECT_NE(port_.PortIn(kStatus) & 0x30, 0x30);
  EXPECT_EQ(pc_.SendByte(0x09), 0);
  EXPECT_EQ(calculator_.ReceivedByteCount(), 0u);

  port_.HoldLine(Line::A, false);
  ASSERT_TRUE(pc_.Send(kPcRdy));
  EXPECT_EQ(pc_.Get(4), kCalcAck);
}

TEST_F(ParallelCalculator, StopAfterBitsLeavesTheByteIncomplete) {
  SetFaults([](Faults& f) { f.stop_after_bits = 3; });
  ASSERT_TRUE(pc_.Send(kPcRdy));
  int bits = -1;
  std::uint8_t partial = 0xEE;
  EXPECT_FALSE(pc_.GetByte(&bits, &partial).has_value());
  EXPECT_EQ(bits, 3);
  EXPECT_EQ(partial, 0x89 & 0x07);
  EXPECT_EQ(port_.PortIn(kStatus), 0xFF);  // the calculator let go
  // The rest of the reply was abandoned.
  EXPECT_FALSE(pc_.GetByte().has_value());

  // Whole bytes first, then the cut one.
  SetFaults([](Faults& f) { f.truncate_reply_after = 2; });
  ASSERT_TRUE(pc_.Send(kPcRdy));
  EXPECT_EQ(pc_.Get(2), (Bytes{0x89, 0x56}));
  EXPECT_FALSE(pc_.GetByte(&bits).has_value());
  EXPECT_EQ(bits, 3);

  SetFaults([](Faults& f) { f = Faults{}; });
  ASSERT_TRUE(pc_.Send(kPcRdy));
  EXPECT_EQ(pc_.Get(4), kCalcAck);
}

TEST_F(ParallelCalculator, AnUnansweredBitFailsThatByteAndTheCalculatorRecovers) {
  ASSERT_TRUE(pc_.Send({0x09, 0x68}));
  SetFaults([](Faults& f) { f.ignore_bit = 3; });
  EXPECT_EQ(pc_.SendByte(0x00), 3);  // the fourth bit goes unanswered
  EXPECT_EQ(port_.PortIn(kStatus), 0xFF);
  EXPECT_EQ(pc_.SendByte(0xFF), 3);  // and so on for every byte

  SetFaults([](Faults& f) { f.ignore_bit = -1; });
  // Kept, the broken packet's two bytes would swallow this one's start.
  ASSERT_TRUE(pc_.Send(kPcRdy));
  EXPECT_EQ(pc_.Get(4), kCalcAck);
  EXPECT_EQ(port_.BrokenBytes(), 2u);
  const auto packets = calculator_.ReceivedPackets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].bytes, kPcRdy);
}

TEST_F(ParallelCalculator, RecoversWhenThePcAbandonsAByte) {
  ASSERT_TRUE(pc_.Send({0x09, 0x68}));
  EXPECT_EQ(pc_.SendByte(0x00, 4), 4);  // the PC stops after four bits, lines released
  std::this_thread::sleep_for(300ms);  // well past the calculator's handshake timeout
  ASSERT_TRUE(pc_.Send(kPcRdy));
  EXPECT_EQ(pc_.Get(4), kCalcAck);
  EXPECT_EQ(port_.BrokenBytes(), 1u);
  const auto packets = calculator_.ReceivedPackets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].bytes, kPcRdy);
}

// Several turns of direction in one exchange.
TEST_F(ParallelCalculator, ServesAWholeVariableRequest) {
  calculator_.AddVariable({"main", "abc", 0x0B, {0x00, 0x05, 0xE4, 0x00, 0x2D, 0xFF}});
  ASSERT_TRUE(pc_.Send({0x09, 0xA2, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x08, 'm', 'a', 'i', 'n',
                        '\\', 'a', 'b', 'c', 0x42, 0x03}));
  EXPECT_EQ(pc_.Get(4), kCalcAck);
  EXPECT_EQ(pc_.Get(15), (Bytes{0x89, 0x06, 0x09, 0x00, 0x08, 0x00, 0x00, 0x00, 0x0B, 0x03, 'a', 'b',
                                'c', 0x3C, 0x01}));
  ASSERT_TRUE(pc_.Send({0x09, 0x56, 0x00, 0x00, 0x09, 0x09, 0x00, 0x00}));
  EXPECT_EQ(pc_.Get(4), kCalcAck);
  EXPECT_EQ(pc_.Get(18), (Bytes{0x89, 0x15, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x05,
                                0xE4, 0x00, 0x2D, 0xFF, 0x1B, 0x02}));
  ASSERT_TRUE(pc_.Send({0x09, 0x56, 0x00, 0x00}));
  EXPECT_EQ(pc_.Get(4), (Bytes{0x89, 0x92, 0x00, 0x00}));
  ASSERT_TRUE(pc_.Send({0x09, 0x56, 0x00, 0x00}));
  ASSERT_TRUE(pc_.Send(kPcRdy));
  EXPECT_EQ(pc_.Get(4), kCalcAck);
}

TEST(SimParallelPortStop, RequestStopWakesAWaitingCalculator) {
  SimParallelPort port;
  auto waiting = std::async(std::launch::async, [&] { return port.ReceiveByte(60s); });
  std::this_thread::sleep_for(50ms);
  port.RequestStop();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(waiting.get().has_value());
  EXPECT_FALSE(port.SendByte(0x89));
  EXPECT_EQ(port.PortIn(kStatus), 0xFF);
}

}  // namespace
}  // namespace vantora::sim
