// Electrical faults on the parallel cable against the virtual TI-92.
#include <gtest/gtest.h>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

class ParallelFaults : public ::testing::Test {
 protected:
  // Turns the result of sending one byte into text that can be compared. Only ELinkError is
  // caught; any other exception fails the test.
  std::string SendMessage(std::uint8_t value) {
    try {
      cable_.link().SendByte(value);
    } catch (const ELinkError& error) {
      return error.what();
    }
    return "(nothing raised)";
  }
  test::ScriptedHost host_;
  test::SimCable cable_{test::Cable::Parallel, host_};
};

TEST_F(ParallelFaults, LinesThatNeverGoIdleReportMinusOne) {
  // The line is held before the send starts, so not even the first bit can begin; the count is
  // then -1 and not 0.
  cable_.parallel()->HoldLine(sim::Line::A, true);
  cable_.link().TimeOut = 200;
  EXPECT_EQ(SendMessage(0x09), "Timeout occured when sending byte.\r-1 bit was sent ok.");
}

TEST_F(ParallelFaults, UnansweredFourthBitReportsThree) {
  sim::Faults faults;
  // Bits are counted from 0: ignoring bit 3 leaves bits 0, 1 and 2 answered, hence the "3" in the
  // message.
  faults.ignore_bit = 3;
  cable_.calculator().SetFaults(faults);
  cable_.link().TimeOut = 300;
  EXPECT_EQ(SendMessage(0xFF), "Timeout occured when sending byte.\r3 bit was sent ok.");
  // The calculator recovers and the next exchange works.
  cable_.calculator().SetFaults(sim::Faults{});
  cable_.link().TimeOut = 2000;
  EXPECT_TRUE(cable_.link().CheckReady());
}

TEST_F(ParallelFaults, ByteStoppedInTheMiddleTimesOutTheReceive) {
  sim::Faults faults;
  faults.stop_after_bits = 4;
  cable_.calculator().SetFaults(faults);
  cable_.link().TimeOut = 300;
  // The ready check makes the calculator reply, and that reply breaks off after four of its eight
  // bits.
  cable_.link().SendReadyCheck();
  try {
    cable_.link().GetByte();
    FAIL() << "no timeout";
  } catch (const ELinkError& error) {
    EXPECT_STREQ(error.what(), kReceiveTimeoutMessage);
  }
}

TEST_F(ParallelFaults, ReleaseLinesLeavesBothLinesHigh) {
  EXPECT_EQ(cable_.parallel()->DataRegister(), 255);
}

}  // namespace
}  // namespace vantora
