// What the window learns from a Flash model besides its variables: its details and clock, and
// its applications received into Flash files.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "files/flash_file.h"
#include "protocol/calc_model.h"
#include "protocol/calculator_facts.h"
#include "wizard/calculator_details.h"
#include "wizard/wizard_fixture.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::pair<std::string, std::string>>;

// A simulated calculator is given known facts, which are read back over the link as rows of label
// and text. Then its clock is set, and the simulated calculator is asked directly what it now
// holds.
TEST(CalculatorDetailsFlow, AFlashModelTellsItsVersionBatteriesAndClock) {
  test::WizardFixture fixture(test::Cable::Serial, sim::CalcModel::Ti89Titanium);
  UseModel(fixture.link(), kTi89TitaniumModel);
  fixture.calc().SetOsVersion("3.10");
  fixture.calc().SetBatteryLow(true);
  fixture.calc().SetIdList("09A5-1C3E-7B20");
  fixture.calc().SetClock(sim::CalcClock{2026, 1, 2, 3, 4, 5, 3, 12});
  const CalculatorDetails details = ReadCalculatorDetails(fixture.link());
  // The order of the rows counts too. Boot code and hardware are not set above, so they are the
  // simulated calculator's own values. The clock fields 1, 2, 3, 4, 5 are padded to two digits.
  EXPECT_EQ(details.rows, (Rows{{"Model", "TI-89 Titanium"},
                                {"OS", "3.10"},
                                {"Boot code", "2.00"},
                                {"Hardware", "9 (TI-89 Titanium)"},
                                {"Batteries", "low: change them before an OS upgrade"},
                                {"ID list", "09A5-1C3E-7B20"},
                                {"Clock", "2026-01-02 03:04:05"}}));
  EXPECT_TRUE(details.has_clock);

  // 2027-06-30 12:00:00 UTC, shown in local time as the calculator is set; its own display
  // choices stay.
  const std::time_t noon = 1814356800;
  // The expected time is worked out with the computer's local time zone, so the test holds in any
  // zone.
  const CalcClock expected = ClockAt(noon);
  EXPECT_EQ(SetClockFromComputer(fixture.link(), noon), "The calculator's clock was set to " + ClockText(expected) + ".");
  const sim::CalcClock held = fixture.calc().Clock();
  // Only date and time are taken from the calculator. The last two values are filled in here, and
  // the calculator's own display choices are checked below.
  EXPECT_EQ(ClockText(CalcClock{held.year, held.month, held.day, held.hours, held.minutes, held.seconds, 1, true}),
            ClockText(expected));
  EXPECT_EQ(held.date_format, 3);
  EXPECT_EQ(held.hour_format, 12);
}

TEST(CalculatorDetailsFlow, OlderCalculatorsSayWhatTheyLack) {
  test::WizardFixture ti92;
  UseModel(ti92.link(), kTi92Model);
  EXPECT_EQ(ReadCalculatorDetails(ti92.link()).rows, (Rows{{"Model", "TI-92"}, {"Clock", "none (the TI-92 has no clock)"}}));
  // Without a clock, setting one has to throw and not pass silently.
  EXPECT_THROW(SetClockFromComputer(ti92.link(), 0), std::exception);

  test::WizardFixture old(test::Cable::Serial, sim::CalcModel::Ti89);
  UseModel(old.link(), kTi89Model);
  old.calc().SetOsVersion("2.05");
  const CalculatorDetails details = ReadCalculatorDetails(old.link());
  EXPECT_FALSE(details.has_clock);
  // The version 2.05 set above does not appear: the calculator leaves the request unanswered, and
  // the row says so instead of failing the whole reading. at() throws if the row is missing.
  EXPECT_EQ(details.rows.at(1), (std::pair<std::string, std::string>{"OS", "before 2.08 (it does not answer the version request)"}));
}

// Each test starts with a simulated TI-89 that holds one application, "chem", and one variable,
// "main\notes". The tests press the wizard's buttons in order and then look at what the view
// recorded.
class ApplicationWizard : public ::testing::Test, public test::WizardFixture {
 protected:
  ApplicationWizard() : WizardFixture(test::Cable::Serial, sim::CalcModel::Ti89) {
    UseModel(link(), kTi89Model);
    calc().SetOsVersion("2.05");
    // 70,000 bytes is more than 65,536, so the length does not fit in sixteen bits. The first byte
    // is then replaced by the value that starts an application's data.
    app_.assign(70000, 0x33);
    app_[0] = kFlashApplicationDataStart;
    calc().AddApplication("chem", app_);
    calc().AddVariable({"main", "notes", 0x0B, {'h', 'i', 0x0B}});
  }
  Wizard& w() { return *wizard; }
  // Turns names into row numbers, so the wizard must already have listed the directory.
  void Select(const std::vector<std::string>& names) {
    view.directory_selection.clear();
    const auto& rows = w().DirectoryRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (std::find(names.begin(), names.end(), rows[i].name) != names.end()) view.directory_selection.push_back(i);
    }
    // A name that is missing or listed twice changes the count. ASSERT leaves only this helper, so
    // the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(view.directory_selection.size(), names.size());
  }
  bool Reported(const std::string& line) const {
    return std::find(view.report.begin(), view.report.end(), line) != view.report.end();
  }
  std::vector<std::uint8_t> app_;
};

// An application goes into a Flash file of the model's family beside the variables' job.
TEST_F(ApplicationWizard, AnApplicationIsReceivedIntoAFlashFile) {
  w().TaskButtonClick(TaskButton::Get);
  w().NextBtnClick(StepSender::NextButton);
  ASSERT_NO_FATAL_FAILURE(Select({"chem", "main\\notes"}));
  const fs::path target = files / "chem.89k";
  // The answer to the save dialog has to be waiting before the click, because the dialog is asked
  // for while the click is handled.
  view.save_answers.push_back(target);
  w().NextBtnClick(StepSender::NextButton);
  // Two items were chosen but only the application asks through this dialog. The variable goes its
  // own way.
  ASSERT_EQ(view.save_setups.size(), 1u);
  EXPECT_EQ(view.save_setups[0].file_name, "chem.89k");
  EXPECT_EQ(view.save_setups[0].filter, "TI89 Flash applications|*.89k");
  const std::vector<FlashPart> parts = ReadFlashFile(target);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].header.name, "chem");
  EXPECT_EQ(parts[0].header.type, kFlashApplication);
  // All 70,000 bytes must come back in order, the replaced first byte included.
  EXPECT_EQ(parts[0].data, app_);
  EXPECT_TRUE(Reported("The Flash application chem was saved into " + target.string() + "."));
}

// A save dialog cancelled keeps the job from reading as done.
TEST_F(ApplicationWizard, AnApplicationNotSavedIsReported) {
  w().TaskButtonClick(TaskButton::Get);
  w().NextBtnClick(StepSender::NextButton);
  ASSERT_NO_FATAL_FAILURE(Select({"chem"}));
  // No answer is waiting in save_answers this time, which stands for a cancelled dialog.
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_TRUE(Reported("The Flash application chem was received but not saved."));
}

}  // namespace
}  // namespace vantora
