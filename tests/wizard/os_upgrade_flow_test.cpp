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

  fs::path OsFile(const std::string& name, std::uint8_t device, std::uint8_t hardware, std::size_t size,
                  std::uint8_t major = 3, std::uint8_t minor = 10) {
    os_data_.assign(size, 0x5A);
    os_data_[0] = kFlashOsDataStart;
    const fs::path path = files / name;
    WriteFlashFile(path, {FlashPart{{"", major, minor, device, kFlashOs, hardware, 0}, os_data_}});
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
      if (message.buttons != MsgButtons::Ok) questions.push_back(message.text);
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

// An OS no newer than the calculator's is named as what it is; No is the question's default, and
// neither the page after No nor the finish page says that an OS was sent when none was.
TEST_F(OsUpgradeWizard, AnOlderOrTheSameOsIsNamedSoAndNoIsTheDefault) {
  struct Case {
    std::uint8_t file_major;
    std::uint8_t file_minor;
    MsgAnswer answer;
    const char* question;
    const char* finish;
    const char* os_after;
  };
  const Case cases[] = {
      {1, 0, MsgAnswer::No, "Replacing OS 3.10 by the older OS 1.00 on the TI-89 (", "Nothing was sent.", "3.10"},
      {3, 10, MsgAnswer::No, "Replacing OS 3.10 by the same OS on the TI-89 (", "Nothing was sent.", "3.10"},
      {1, 0, MsgAnswer::Yes, "Replacing OS 3.10 by the older OS 1.00 on the TI-89 (",
       "The TI-89 was sent the older OS 1.00 in place of OS 3.10;", "1.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    const fs::path file = OsFile("os.89u", kFlashDeviceTi89, 3, 3000, c.file_major, c.file_minor);
    calc().SetOsVersion("3.10");
    calc().SetNextOsVersion("1.00");
    host.messages.clear();
    host.answers = {c.answer};
    ASSERT_NO_FATAL_FAILURE(Upgrade(file));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].buttons, MsgButtons::YesNoDefaultNo);
    EXPECT_NE(host.messages[0].text.find(c.question), std::string::npos) << host.messages[0].text;
    EXPECT_EQ(host.messages[0].text.find("Upgrading"), std::string::npos) << host.messages[0].text;
    if (c.answer == MsgAnswer::No) {
      EXPECT_EQ(w().VisiblePage(), WizardPage::ReceiveProgress);
      EXPECT_EQ(view.help_line.find("being sent"), std::string::npos) << view.help_line;
      EXPECT_NE(view.help_line.find("Nothing was sent."), std::string::npos) << view.help_line;
    }
    EXPECT_EQ(calc().OsVersion(), c.os_after);
    w().NextBtnClick(StepSender::NextButton);
    ASSERT_EQ(w().VisiblePage(), WizardPage::Finished);
    EXPECT_EQ(view.help_line.rfind(c.finish, 0), 0u) << view.help_line;
    w().NextBtnClick(StepSender::NextButton);
  }
}

// An OS before 2.08 does not answer the version request: the model set, else the model the person
// names, stands in for it; an OS for the other model of the pair is still refused.
TEST_F(OsUpgradeWizard, ACalculatorWithAnOldOsIsUpgradedAsTheModelSetOrNamed) {
  calc().SetOsVersion("2.05");
  const fs::path own_os = OsFile("own.89u", kFlashDeviceTi89, 3, 3000);
  const fs::path titanium = OsFile("titanium.89u", kFlashDeviceTi89, 9, 3000);
  const auto next = [&] {
    w().NextBtnClick(StepSender::NextButton);
    w().NextBtnClick(StepSender::NextButton);
  };

  // Automatic: the person is asked, and No sends nothing.
  host.answers = {MsgAnswer::No};
  ASSERT_NO_FATAL_FAILURE(Upgrade(own_os));
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find("Is the calculator a TI-89?"), std::string::npos) << Questions()[0];
  EXPECT_EQ(host.messages[0].buttons, MsgButtons::YesNoDefaultNo);
  EXPECT_EQ(host.messages.back().icon, MsgIcon::Error);
  EXPECT_EQ(calc().OsVersion(), "2.05");
  next();

  // The model set stands in; a file for the other model of the pair is refused all the same.
  w().Options().model_setting = "ti89";
  host.messages.clear();
  ASSERT_NO_FATAL_FAILURE(Upgrade(titanium));
  EXPECT_TRUE(Questions().empty());
  ASSERT_FALSE(host.messages.empty());
  EXPECT_NE(host.messages.back().text.find("made for the TI-89 Titanium (hardware 9), and the calculator is a TI-89"),
            std::string::npos)
      << host.messages.back().text;
  next();

  host.messages.clear();
  host.answers = {MsgAnswer::Yes};
  ASSERT_NO_FATAL_FAILURE(Upgrade(own_os));
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find("Upgrading the TI-89 from OS unknown to OS 3.10"), std::string::npos) << Questions()[0];
  EXPECT_EQ(calc().OsVersion(), "3.10");
  next();

  // Named by the person when asked.
  calc().SetOsVersion("2.05");
  w().Options().model_setting = "auto";
  host.messages.clear();
  host.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
  ASSERT_NO_FATAL_FAILURE(Upgrade(own_os));
  ASSERT_EQ(Questions().size(), 2u);
  EXPECT_EQ(calc().OsVersion(), "3.10");
}

// The hardware the calculator names decides the model the OS goes to; the model set that
// disagrees is named.
TEST_F(OsUpgradeWizard, TheCalculatorsOwnWordOnItsModelWins) {
  w().Options().model_setting = "ti89t";
  UseModel(link(), kTi89TitaniumModel);
  const fs::path own_os = OsFile("own.89u", kFlashDeviceTi89, 3, 3000);
  host.answers = {MsgAnswer::Yes};
  ASSERT_NO_FATAL_FAILURE(Upgrade(own_os));
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find("Upgrading the TI-89 from OS 2.09 to OS 3.10"), std::string::npos) << Questions()[0];
  EXPECT_NE(Questions()[0].find("The settings say TI-89 Titanium, the calculator says it is a TI-89."),
            std::string::npos)
      << Questions()[0];
  EXPECT_EQ(calc().OsVersion(), "3.10");
  // The announcement went in the TI-89's form: no hardware id after the type.
  bool short_form = false;
  for (const auto& packet : calc().ReceivedPackets()) {
    if (packet.bytes.size() > 1 && packet.bytes[1] == 0xC9) short_form = packet.bytes.size() == 4 + 6 + 1 + 2;
  }
  EXPECT_TRUE(short_form);
}

}  // namespace
}  // namespace vantora
