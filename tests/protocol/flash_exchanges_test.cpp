// Flash applications, operating systems, the ID list and the clock end to end against the
// virtual calculator on the serial cable.
#include <gtest/gtest.h>

#include <algorithm>

#include "files/flash_file.h"
#include "link/exceptions.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/calculator_facts.h"
#include "protocol/exceptions.h"
#include "protocol/flash_transfer.h"
#include "protocol/os_upgrade.h"
#include "protocol/send_job.h"
#include "protocol/transfer.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/no_libraries.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

using test::NoLibraries;

Bytes Data(std::size_t size, std::uint8_t first) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 65536);
  if (size > 0) bytes[0] = first;
  return bytes;
}

class FlashExchanges : public ::testing::Test {
 protected:
  explicit FlashExchanges(sim::CalcModel played = sim::CalcModel::Ti89, const CalcModel& model = kTi89Model)
      : cable_(test::Cable::Serial, host_, played) {
    host_.real_sleep = false;
    cable_.calculator().SetPacketTimeout(std::chrono::milliseconds(1500));
    cable_.link().TimeOut = 1500;
    UseModel(cable_.link(), model);
  }
  sim::VirtualTi92& calc() { return cable_.calculator(); }
  TTI92& link() { return cable_.link(); }
  const CalcModel& model() { return ModelOf(link()); }
  std::string Report() const {
    std::string text;
    for (const auto& line : view_.report) text += line + "\n";
    return text;
  }

  test::ScriptedHost host_;
  test::RecordingView view_;
  test::SimCable cable_;
  TransferContext context_{cable_.link(), view_, host_};
};

// An application goes in blocks of at most 65536 bytes and comes back byte for byte, a size of
// whole blocks included (no empty block after them).
TEST_F(FlashExchanges, AnApplicationGoesAndComesBackWhole) {
  for (const std::size_t size : {std::size_t{5}, std::size_t{131072}, std::size_t{65536 + 300}}) {
    SCOPED_TRACE(size);
    const Bytes data = Data(size, 0x81);
    std::size_t last_progress = 0;
    ASSERT_TRUE(link().CheckReady());
    SendFlashItem(link(), model(), {kTypeApplication, "chem", 0, data}, [&](std::size_t done) { last_progress = done; });
    EXPECT_EQ(last_progress, size);
    const auto apps = calc().Applications();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].data, data);
    std::size_t received = 0;
    EXPECT_EQ(ReceiveFlashApplication(link(), model(), "chem", [&](std::size_t done, std::size_t) { received = done; }), data);
    EXPECT_EQ(received, size);
  }
  EXPECT_THROW(ReceiveFlashApplication(link(), model(), "absent"), ECalculatorError);
}

// What comes as an application must be one: no more than a calculator's Flash holds (refused
// from the announcement, before anything is reserved) and starting as every application does.
TEST_F(FlashExchanges, AnApplicationIsBoundedByTheFlashAndMustLookLikeOne) {
  calc().AddApplication("notapp", Data(300, 0x00));
  ASSERT_TRUE(link().CheckReady());
  try {
    ReceiveFlashApplication(link(), model(), "notapp");
    ADD_FAILURE() << "taken";
  } catch (const ECalculatorError& error) {
    EXPECT_NE(std::string(error.what()).find("its first byte is 0x00, not 0x81"), std::string::npos) << error.what();
  }

  // ACK, then a VAR announcing 0xFFFFFFFF bytes of the application "huge".
  const Bytes header{0xFF, 0xFF, 0xFF, 0xFF, kTypeApplication, 4, 'h', 'u', 'g', 'e', 0x00};
  Bytes reply{0x98, 0x56, 0x00, 0x00, 0x98, 0x06, static_cast<std::uint8_t>(header.size()), 0x00};
  reply.insert(reply.end(), header.begin(), header.end());
  unsigned sum = 0;
  for (const std::uint8_t byte : header) sum += byte;
  reply.push_back(static_cast<std::uint8_t>(sum));
  reply.push_back(static_cast<std::uint8_t>(sum >> 8));
  ASSERT_TRUE(calc().WaitUntilIdle(test::kHangGuard));
  calc().QueueRawReply(sim::Bytes(reply.begin(), reply.end()));
  try {
    ReceiveFlashApplication(link(), model(), "huge");
    ADD_FAILURE() << "taken";
  } catch (const ECalculatorError& error) {
    EXPECT_NE(std::string(error.what()).find("announced with 4294967295 bytes, more than the Flash memory of a TI-89"),
              std::string::npos)
        << error.what();
  }
}

// The new OS replaces the old; a cut-off transfer leaves the calculator waiting for one, and a
// transfer without a ready check then brings it back.
TEST_F(FlashExchanges, AnOperatingSystemCutOffIsSentAgainFromBootMode) {
  calc().SetNextOsVersion("3.10");
  // The calculator drops a packet cut off in the middle well within the PC's time-out.
  calc().SetPacketTimeout(std::chrono::milliseconds(300));
  const Bytes os = Data(150000, 0x80);
  const FlashItem item{kTypeOperatingSystem, "", kTi89Model.hardware_id, os};
  // Aborted in the second block, as Ctrl-C or the window's Abort does.
  host_.on_pump = [&] {
    if (view_.progress[ProgressBar::Variable] > 70000) link().AbortRequested = true;
  };
  EXPECT_FALSE(SendOperatingSystem(context_, item, false));
  EXPECT_NE(Report().find(kWaitingForOs), std::string::npos) << Report();
  ASSERT_TRUE(calc().InBootMode());
  EXPECT_THROW(link().CheckReady(), ELinkError);

  host_.on_pump = nullptr;
  link().AbortRequested = false;
  EXPECT_TRUE(SendOperatingSystem(context_, item, true)) << (host_.messages.empty() ? "" : host_.messages.back().text);
  EXPECT_FALSE(calc().InBootMode());
  EXPECT_EQ(calc().OsData(), os);
  EXPECT_EQ(calc().OsVersion(), "3.10");
}

TEST_F(FlashExchanges, TheIdListAndTheClockComeAndGo) {
  calc().SetIdList("03A5-1C3E-7B20");
  ASSERT_TRUE(link().CheckReady());
  EXPECT_EQ(ReceiveIdList(link(), model()), "03A5-1C3E-7B20");
  const CalcClock clock{2026, 12, 16, 14, 5, 9, 3, false};
  SendClock(link(), model(), clock);
  EXPECT_EQ(ReceiveClock(link(), model()), clock);
  const sim::CalcClock held = calc().Clock();
  EXPECT_EQ(held.year, 2026);
  EXPECT_EQ(held.hour_format, 12);

  calc().SetOsVersion("2.05");
  EXPECT_THROW(ReceiveClock(link(), model()), ECalculatorError);
  EXPECT_THROW(SendClock(link(), model(), clock), ECalculatorError);
}

// The send job takes applications (to either model of their device) and leaves operating
// systems to the upgrade.
TEST_F(FlashExchanges, TheSendJobTakesApplicationsButNoOperatingSystem) {
  test::ScratchDir dir;
  const auto write = [&](const std::string& name, std::uint8_t device, std::uint8_t type, std::uint8_t hardware) {
    const std::string path = dir.path() + "/" + name;
    FlashPart part{{"chem", 2, 9, device, type, hardware, 0}, Data(70000, type == kFlashOs ? 0x80 : 0x81)};
    WriteFlashFile(path, {part});
    return path;
  };
  const std::string app = write("chem.89k", kFlashDeviceTi89, kFlashApplication, 0);
  const std::string other = write("chem.9xk", kFlashDeviceTi92Plus, kFlashApplication, 0);
  const std::string os = write("os.89u", kFlashDeviceTi89, kFlashOs, 3);
  SendJobSettings settings;
  settings.temp_folder = dir.path();
  NoLibraries question;
  const SendJobResult result = SendFileList(context_, settings, question, {app, other, os});
  EXPECT_EQ(result.sent, std::vector<std::filesystem::path>{app});
  const auto apps = calc().Applications();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].data, Data(70000, 0x81));
  EXPECT_TRUE(calc().OsData().empty());
  EXPECT_NE(Report().find("Cannot send \"os.89u\": it holds an operating system, which goes only through an OS "
                          "upgrade (the window's \"OS upgrade!\" task or vantora-cli os FILE). Nothing was sent."),
            std::string::npos)
      << Report();
  EXPECT_NE(Report().find("Cannot send \"chem.9xk\""), std::string::npos) << Report();
}

// A refusal names the calculator's documented reason.
TEST_F(FlashExchanges, ARefusedApplicationNamesTheCalculatorsReason) {
  ASSERT_TRUE(link().CheckReady());
  // ACK, then SKIP with code 0x08: the Flash signature is not valid.
  calc().QueueRawReply({0x98, 0x56, 0x00, 0x00, 0x98, 0x36, 0x05, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x08, 0x00});
  const Bytes app = Data(5, 0x81);
  try {
    SendFlashItem(link(), model(), {kTypeApplication, "tool", 0, app});
    FAIL() << "taken";
  } catch (const ECalculatorError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The calculator refused the application \"tool\" (its Flash signature is not valid; 0 of 5 bytes had "
              "gone).");
  }
  EXPECT_TRUE(calc().Applications().empty());
  EXPECT_TRUE(link().CheckReady());
}

class TitaniumExchanges : public FlashExchanges {
 protected:
  TitaniumExchanges() : FlashExchanges(sim::CalcModel::Ti89Titanium, kTi89TitaniumModel) {}
};

// The Titanium is told the hardware the OS is for, and refuses another's: nothing changes.
TEST_F(TitaniumExchanges, AnOperatingSystemForOtherHardwareIsRefused) {
  const Bytes os = Data(1000, 0x80);
  ASSERT_TRUE(link().CheckReady());
  try {
    SendFlashItem(link(), model(), {kTypeOperatingSystem, "", kTi89Model.hardware_id, os});
    FAIL() << "taken";
  } catch (const ECalculatorError& error) {
    EXPECT_EQ(std::string(error.what()), "The calculator refused the operating system: it is not for this model.");
  }
  EXPECT_FALSE(calc().InBootMode());
  EXPECT_TRUE(link().CheckReady());
  SendFlashItem(link(), model(), {kTypeOperatingSystem, "", kTi89TitaniumModel.hardware_id, os});
  EXPECT_EQ(calc().OsData(), os);
}

}  // namespace
}  // namespace vantora
