// The parallel cable's bit rules against a deterministic sender, without threads.
#include <gtest/gtest.h>

#include <vector>

#include "link/exceptions.h"
#include "link/tti92.h"
#include "support/scripted_host.h"

namespace vantora {
namespace {

enum class Pull { A, B, Both };

// A sender that presents one bit at a time: pulls its lines until the PC answers,
// then lets go and waits for the PC to release before the next bit.
class ScriptedSender : public PortIO {
 public:
  explicit ScriptedSender(std::vector<Pull> bits) : bits_(std::move(bits)) {}

  void PortOut(std::uint16_t address, std::uint8_t value) override {
    if (address != LptAddresses[0]) return;
    data_ = value;
    writes.push_back(value);
    if (next_ >= bits_.size()) return;
    const bool pc_pulls_a = (data_ & 1) == 0;
    const bool pc_pulls_b = (data_ & 2) == 0;
    const Pull bit = bits_[next_];
    const bool answered = bit == Pull::A ? pc_pulls_b : pc_pulls_a;
    if (presenting_ && answered) {
      presenting_ = false;
    } else if (!presenting_ && !pc_pulls_a && !pc_pulls_b) {
      ++next_;
      presenting_ = true;
    }
  }

  std::uint8_t PortIn(std::uint16_t address) override {
    if (address != LptAddresses[0] + 1) return 0xFF;
    bool pull_a = (data_ & 1) == 0;
    bool pull_b = (data_ & 2) == 0;
    if (presenting_ && next_ < bits_.size()) {
      pull_a = pull_a || bits_[next_] != Pull::B;
      pull_b = pull_b || bits_[next_] != Pull::A;
    }
    // Bits other than the two lines read 1 so that a missing mask shows.
    return static_cast<std::uint8_t>(0xCF | (pull_a ? 0 : 0x20) | (pull_b ? 0 : 0x10));
  }

  std::vector<std::uint8_t> writes;

 private:
  std::vector<Pull> bits_;
  std::size_t next_ = 0;
  bool presenting_ = true;
  std::uint8_t data_ = 0xFF;
};

class ParallelBits : public ::testing::Test {
 protected:
  TTI92& Link(std::vector<Pull> bits) {
    sender_ = std::make_shared<ScriptedSender>(std::move(bits));
    link_.SetPortIO(sender_);
    link_.PortAdress = LptAddresses[0];
    link_.Cabletype = CableType::Parallel;
    link_.TimeOut = 300;
    return link_;
  }
  test::ScriptedHost host_;
  TTI92 link_{host_};
  std::shared_ptr<ScriptedSender> sender_;
};

TEST_F(ParallelBits, FirstBitLandsInBitZeroAndBothLinesPulledReadsAsZero) {
  using enum Pull;
  EXPECT_EQ(Link({Both, A, B, B, B, B, B, A}).GetByte(), 0x82);
  // Each bit is answered by pulling the other line, then released.
  ASSERT_GE(sender_->writes.size(), 4u);
  EXPECT_EQ(sender_->writes[0], 2);  // a 0 bit is answered on line A
  EXPECT_EQ(sender_->writes[1], 3);
  EXPECT_EQ(sender_->writes[2], 1);  // a 1 bit is answered on line B
  EXPECT_EQ(sender_->writes[3], 3);
}

TEST_F(ParallelBits, ByteCutShortTimesOut) {
  using enum Pull;
  TTI92& link = Link({A, A, A});
  try {
    link.GetByte();
    FAIL() << "no timeout";
  } catch (const ELinkError& error) {
    EXPECT_STREQ(error.what(), "Timeout occured when receiving byte.");
  }
}

TEST_F(ParallelBits, AbortIsSeenOnlyOnceTheByteIsIn) {
  using enum Pull;
  TTI92& link = Link({A, A, A, A, A, A, A, A});
  link.AbortRequested = true;
  EXPECT_THROW(link.GetByte(), EUserError);
}

}  // namespace
}  // namespace vantora
