// The window's OS upgrade: checked and confirmed before a byte goes, Abort asks first, and a
// transfer that broke off can be started again on a calculator that waits for an OS.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/flash_file.h"
#include "protocol/calc_model.h"
#include "protocol/os_upgrade.h"
#include "wizard/wizard_fixture.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

class OsUpgradeWizard : public ::testing::Test, public test::WizardFixture {
 protected:
  OsUpgradeWizard() : WizardFixture(test::Cable::Serial, sim::CalcModel::Ti89) {
    UseModel(link(), kTi89Model);
    calc().SetNextOsVersion("3.10");
  }
  Wizard& w() { return *wizard; }

  fs::path OsFile(const std::string& name, std::uint8_t device, std::uint8_t hardware, std::size_t size) {
    os_data_.assign(size, 0x5A);
    os_data_[0] = kFlashOsDataStart;
    const fs::path path = files / name;
    WriteFlashFile(path, {FlashPart{{"", 3, 10, device, kFlashOs, hardware, 0}, os_data_}});
    return path;
  }
  // The task up to the file page, the file chosen, then Next.
  void Upgrade(const fs::path& file) {
    w().TaskButtonClick(TaskButton::OsUpgrade);
    w().NextBtnClick(StepSender::NextButton);
    ASSERT_EQ(w().VisiblePage(), WizardPage::FileSelect);
    view.file_selection.clear();
    const auto rows = w().FileRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].DiskName == file.filename().string()) view.file_selection = {i};
    }
    ASSERT_EQ(view.file_selection.size(), 1u);
    w().NextBtnClick(StepSender::NextButton);
  }
  std::vector<std::string> Questions() const {
    std::vector<std::string> questions;
    for (const auto& message : host.messages) {
      if (message.buttons == MsgButtons::YesNo) questions.push_back(message.text);
    }
    return questions;
  }
  bool Reported(const std::string& line) const {
    return std::find(view.report.begin(), view.report.end(), line) != view.report.end();
  }

  std::vector<std::uint8_t> os_data_;
};

TEST_F(OsUpgradeWizard, TheUpgradeIsConfirmedWithItsTimeThenSent) {
  const fs::path file = OsFile("own.89u", kFlashDeviceTi89, 3, 200000);
  host.answers = {MsgAnswer::Yes};
  ASSERT_NO_FATAL_FAILURE(Upgrade(file));
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find("Upgrading the TI-89 from OS 2.09 to OS 3.10 (200000 bytes, about 3 minutes on "
                                "this cable)."),
            std::string::npos)
      << Questions()[0];
  EXPECT_EQ(calc().OsVersion(), "3.10");
  EXPECT_EQ(calc().OsData(), os_data_);
  EXPECT_TRUE(view.stop_questions.empty());
}

// What is not this calculator's OS, a damaged file, or No to the question sends nothing.
TEST_F(OsUpgradeWizard, ARefusedOrDeclinedUpgradeSendsNothing) {
  struct Case {
    const char* name;
    std::uint8_t device;
    std::uint8_t hardware;
    bool cut;
    const char* reason;
  };
  const Case cases[] = {
      {"titanium.89u", kFlashDeviceTi89, 9, false, "made for the TI-89 Titanium (hardware 9)"},
      {"plus.9xu", kFlashDeviceTi92Plus, 1, false, "TI-92 Plus"},
      {"cut.89u", kFlashDeviceTi89, 3, true, "cut.89u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = OsFile(c.name, c.device, c.hardware, 5000);
    if (c.cut) fs::resize_file(file, 3000);
    host.messages.clear();
    ASSERT_NO_FATAL_FAILURE(Upgrade(file));
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().icon, MsgIcon::Error);
    EXPECT_NE(host.messages.back().text.find(c.reason), std::string::npos) << host.messages.back().text;
    EXPECT_TRUE(Reported("Nothing was sent."));
    EXPECT_EQ(calc().OsVersion(), "2.09");
    w().NextBtnClick(StepSender::NextButton);
    w().NextBtnClick(StepSender::NextButton);
  }
  const fs::path right = OsFile("own.89u", kFlashDeviceTi89, 3, 5000);
  host.answers = {MsgAnswer::No};
  ASSERT_NO_FATAL_FAILURE(Upgrade(right));
  EXPECT_TRUE(Reported("Nothing was sent."));
  EXPECT_EQ(calc().OsVersion(), "2.09");
}

TEST_F(OsUpgradeWizard, LowBatteriesAskBeforeTheUpgrade) {
  calc().SetBatteryLow(true);
  const fs::path file = OsFile("own.89u", kFlashDeviceTi89, 3, 5000);
  host.answers = {MsgAnswer::No};
  ASSERT_NO_FATAL_FAILURE(Upgrade(file));
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find("The calculator's batteries are low"), std::string::npos);
  EXPECT_EQ(calc().OsVersion(), "2.09");

  w().NextBtnClick(StepSender::NextButton);
  w().NextBtnClick(StepSender::NextButton);
  host.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
  ASSERT_NO_FATAL_FAILURE(Upgrade(file));
  EXPECT_EQ(calc().OsVersion(), "3.10");
}

// Abort asks without holding up the transfer; No goes on, Yes stops it, and the upgrade started
// again goes to the calculator that now waits for an OS.
TEST_F(OsUpgradeWizard, AbortAsksFirstAndTheUpgradeCanBeStartedAgain) {
  const fs::path file = OsFile("own.89u", kFlashDeviceTi89, 3, 200000);
  host.answers = {MsgAnswer::Yes, MsgAnswer::Yes};  // go on; start again
  int presses = 0;
  host.on_pump = [&] {
    if (calc().OsData().empty() && presses < 2 && w().Buttons().cancel_caption == kAbortCaption) {
      ++presses;
      w().CancelBtnClick();
    }
  };
  view.on_stop_question = [&] { w().StopQuestionAnswered(view.stop_questions.size() == 2); };
  ASSERT_NO_FATAL_FAILURE(Upgrade(file));
  ASSERT_EQ(view.stop_questions.size(), 2u);
  EXPECT_EQ(view.stop_questions[0], kStopOsQuestion);
  const auto questions = Questions();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_NE(questions[1].find(kWaitingForOs), std::string::npos) << questions[1];
  EXPECT_TRUE(Reported("The operating system is sent again."));
  EXPECT_EQ(calc().OsVersion(), "3.10");
  EXPECT_EQ(calc().OsData(), os_data_);
  EXPECT_FALSE(calc().InBootMode());
}

// A calculator waiting for an OS answers no ready check: the person is asked, and Yes sends it
// the OS without one.
TEST_F(OsUpgradeWizard, ACalculatorWaitingForAnOsIsSentOneWhenThePersonSaysSo) {
  calc().SetBootMode(true);
  const fs::path file = OsFile("own.89u", kFlashDeviceTi89, 3, 5000);
  host.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
  ASSERT_NO_FATAL_FAILURE(Upgrade(file));
  const auto questions = Questions();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_NE(questions[0].find("If it shows \"Waiting to receive\""), std::string::npos) << questions[0];
  EXPECT_NE(questions[1].find("from OS none: it waits for one to OS 3.10"), std::string::npos) << questions[1];
  EXPECT_EQ(calc().OsVersion(), "3.10");
  EXPECT_FALSE(calc().InBootMode());
}

}  // namespace
}  // namespace vantora
