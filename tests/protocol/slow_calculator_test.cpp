// A calculator that sends each byte just within the link's time-out cannot hold the line: every
// packet has a bound of its own that follows from its size.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "link/tti92.h"
#include "protocol/directory_listing.h"
#include "protocol/transfer.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

TEST(SlowCalculator, ATrickledListingEndsAndSaysWhatHadCome) {
  test::ScriptedHost host;
  host.real_sleep = false;
  test::RecordingView view;
  test::SimCable cable(test::Cable::Serial, host);
  cable.calculator().AddVariable({"main", "v", 0x0B, sim::Bytes(4, 'x')});
  // A byte every quarter of a second, with a time-out of a second for each: never a byte too
  // late, while a whole packet takes many times what the line needs.
  cable.link().TimeOut = 1000;
  cable.calculator().SetBaud(40);
  TransferContext context{cable.link(), view, host};
  EXPECT_FALSE(FetchDirectoryList(context));
  ASSERT_FALSE(host.messages.empty());
  const std::string& error = host.messages.back().text;
  EXPECT_NE(error.find("too slowly"), std::string::npos) << error;
  EXPECT_NE(error.find(" bytes had come after "), std::string::npos) << error;
}

}  // namespace
}  // namespace vantora
