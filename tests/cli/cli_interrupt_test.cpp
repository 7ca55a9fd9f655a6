// Ctrl-C and SIGTERM end a vantora-cli transfer as the window's Abort does.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/pty_link.h"
#include "sim/virtual_ti92.h"
#include "support/child_process.h"
#include "support/eventually.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// The PC's clear to send for a variable: the data is on its way from then on.
bool DataRequested(const sim::VirtualTi92& calc) {
  const auto packets = calc.ReceivedPackets();
  return std::any_of(packets.begin(), packets.end(), [](const sim::VirtualTi92::ReceivedPacket& packet) {
    return packet.bytes == sim::Bytes{0x09, 0x09, 0x00, 0x00};
  });
}

TEST(CliInterrupt, ASignalAbortsTheTransferCleansUpAndSaysWhichSignal) {
  test::ScratchDir dir;
  const fs::path temp = fs::path(dir.path()) / "tmp";
  fs::create_directories(temp);
  const std::vector<std::string> env{"TMPDIR=" + temp.string(), "XDG_CONFIG_HOME=" + dir.path() + "/config",
                                     "XDG_DATA_HOME=" + dir.path() + "/data"};
  sim::PtyLink link(dir.path() + "/ti92");
  sim::VirtualTi92 calc;
  calc.SetPacketTimeout(std::chrono::milliseconds(500));
  calc.AddVariable({"main", "big", 0x0C, sim::Bytes(1500, 'x')});
  sim::SimCalculator running(link, calc);
  const std::string device = dir.path() + "/ti92";

  for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(signal);
    calc.ClearHistory();
    // About four seconds for the variable's data: long enough to be caught in the middle.
    calc.SetBaud(4800);
    test::ChildProcess cli(VANTORA_CLI_PATH, {"--device", device, "get", "main\\big", "-o", dir.path() + "/big.92s"},
                           env);
    ASSERT_TRUE(test::Eventually([&] { return DataRequested(calc); }));
    cli.Signal(signal);
    const auto exit_status = cli.Wait(test::kHangGuard);
    ASSERT_TRUE(exit_status.has_value());
    EXPECT_EQ(*exit_status, status) << cli.Err();
    // The abort alone: no error report and no error line of the window's finish report.
    EXPECT_EQ(cli.Err(), "Operation aborted.\n");
    EXPECT_FALSE(fs::exists(dir.path() + "/big.92s"));
    // The private temporary folder went with it.
    EXPECT_TRUE(fs::is_empty(temp));

    // Nothing of the aborted run stands in the way of the next command.
    calc.SetBaud(0);
    ASSERT_TRUE(calc.WaitUntilIdle(test::kHangGuard));
    const auto ready = test::RunProgram(VANTORA_CLI_PATH, {"--device", device, "ready"}, env);
    EXPECT_EQ(ready.status, 0) << ready.err;
  }
}

// A Flash application comes in long blocks: Ctrl-C and SIGTERM end it too, and a command
// right after, while the calculator still sends the rest of its block, finds it ready.
TEST(CliInterrupt, AnApplicationTransferEndsOnASignalAndTheNextCommandWorksAtOnce) {
  test::ScratchDir dir;
  const std::vector<std::string> env{"XDG_CONFIG_HOME=" + dir.path() + "/config",
                                     "XDG_DATA_HOME=" + dir.path() + "/data"};
  sim::PtyLink link(dir.path() + "/ti89");
  sim::VirtualTi92 calc(sim::CalcModel::Ti89);
  sim::Bytes app(3000, 0x33);
  app[0] = 0x81;
  calc.AddApplication("big", app);
  sim::SimCalculator running(link, calc);
  const std::string device = dir.path() + "/ti89";
  const std::string out = dir.path() + "/big.89k";

  for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(signal);
    // Seconds for the whole application at this speed.
    calc.SetBaud(4800);
    const std::uint64_t before = calc.SentByteCount();
    test::ChildProcess cli(VANTORA_CLI_PATH, {"--device", device, "--model", "ti89", "getapp", "big", "-o", out}, env);
    ASSERT_TRUE(test::Eventually([&] { return calc.SentByteCount() > before + 500; }));
    cli.Signal(signal);
    const auto exit_status = cli.Wait(test::kHangGuard);
    ASSERT_TRUE(exit_status.has_value());
    EXPECT_EQ(*exit_status, status) << cli.Err();
    EXPECT_FALSE(fs::exists(out));

    const auto ready = test::RunProgram(VANTORA_CLI_PATH, {"--device", device, "--model", "ti89", "ready"}, env);
    EXPECT_EQ(ready.status, 0) << ready.err;
    calc.SetBaud(0);
    ASSERT_TRUE(calc.WaitUntilIdle(test::kHangGuard));
  }
}

}  // namespace
}  // namespace vantora
