// The calculator named beside the ready lamp and the calculator a job talked to in the finish
// report, with the family's virtual calculator on a pty.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/exceptions.h"
#include "protocol/calc_model.h"
#include "settings/ini_store.h"
#include "sim/pty_link.h"
#include "sim/virtual_ti92.h"
#include "support/child_process.h"
#include "support/recording_wizard_view.h"
#include "support/scripted_host.h"
#include "wizard/main_window_core.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// A calculator of the family on a pty, and the main window's core on it (the demo's way: the
// serial cable on the pty for this run), with the Model setting in the store.
class CalculatorModelTest : public ::testing::Test {
 protected:
  void Attach(sim::CalcModel model, const std::string& os = "2.09") {
    // One calculator and one window at a time on the pty.
    core_.reset();
    server_.reset();
    calculator_ = std::make_unique<sim::VirtualTi92>(model);
    calculator_->SetPacketTimeout(std::chrono::milliseconds(400));
    if (model != sim::CalcModel::Ti92) calculator_->SetOsVersion(os);
    calculator_->AddFolder("main");
    calculator_->AddVariable({"main", "alpha", 0x00, {1, 2, 3, 4}});
    server_ = std::make_unique<sim::SimCalculator>(pty_, *calculator_);
  }

  MainWindowCore& Open(const std::string& model_setting) {
    host.real_sleep = false;
    host.tick_step = 5;
    fs::create_directories(own_);
    {
      IniStore store(settings_file_);
      store.WriteBool("Settings", "Check Registry", false);
      store.WriteString("Settings", "Model", model_setting);
      store.Save();
    }
    StartupEnvironment environment;
    environment.settings_file = settings_file_;
    environment.own_folder = own_.string() + "/";
    environment.documents_folder = own_;
    environment.associations = {fs::path(scratch_.path()) / "data", fs::path(scratch_.path()) / "config"};
    environment.default_website = "file:///site";
    environment.serial_device_for_run = pty_.SlavePath();
    environment.temporary_folders = {};
    core_ = std::make_unique<MainWindowCore>(host, view, environment);
    core_->TheWizard().SetAutoNext(false);
    return *core_;
  }

  std::string Shown() const { return view.calculator_models.empty() ? "(nothing)" : view.calculator_models.back(); }

  std::vector<std::string> CalculatorLines() const {
    std::vector<std::string> lines;
    std::copy_if(view.report.begin(), view.report.end(), std::back_inserter(lines),
                 [](const std::string& line) { return line.starts_with("Calculator: "); });
    return lines;
  }

  // The Get task up to the received variable: a listing and a receive, each with its ready check.
  void ReceiveTheVariable() {
    Wizard& wizard = core_->TheWizard();
    wizard.TaskButtonClick(TaskButton::Get);
    wizard.NextBtnClick(StepSender::NextButton);
    ASSERT_EQ(wizard.VisiblePage(), WizardPage::Receive);
    ASSERT_EQ(wizard.DirectoryRows().size(), 1u);
    view.directory_selection = {0};
    wizard.NextBtnClick(StepSender::NextButton);
    ASSERT_NE(std::find(view.report.begin(), view.report.end(), "1 of 1 item(s) were received."), view.report.end());
  }

  test::ScriptedHost host;
  test::RecordingWizardView view;
  test::ScratchDir scratch_;
  fs::path own_ = fs::path(scratch_.path()) / "own";
  fs::path settings_file_ = fs::path(scratch_.path()) / "config" / "vantora.ini";
  sim::PtyLink pty_;
  std::unique_ptr<sim::VirtualTi92> calculator_;
  std::unique_ptr<sim::SimCalculator> server_;
  // Last, so it lets go of the pty first.
  std::unique_ptr<MainWindowCore> core_;
};

TEST_F(CalculatorModelTest, TheLampNamesTheModelFoundOrSet) {
  struct Case {
    const char* setting;
    sim::CalcModel model;
    const char* os;
    const char* at_start;
    const char* after_check;
  };
  const std::vector<Case> cases{
      {"auto", sim::CalcModel::Ti89, "2.09", "", "TI-89 (OS 2.09)"},
      {"auto", sim::CalcModel::Voyage200, "3.10", "", "Voyage 200 (OS 3.10)"},
      {"auto", sim::CalcModel::Ti92, "", "", "TI-92"},
      // An OS before 2.08 does not tell its model: the pair is named.
      {"auto", sim::CalcModel::Ti89Titanium, "2.05", "", "TI-89 or TI-89 Titanium"},
      {"ti89t", sim::CalcModel::Ti89Titanium, "3.10", "TI-89 Titanium", "TI-89 Titanium"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + c.after_check);
    Attach(c.model, c.os);
    view = {};
    host.messages.clear();
    MainWindowCore& core = Open(c.setting);
    EXPECT_EQ(Shown(), c.at_start);
    core.TheWizard().ReadyLampMouseUp();
    EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
    EXPECT_EQ(Shown(), c.after_check);
    if (std::string(c.setting) == "auto") {
      EXPECT_EQ(view.statuses.back(), std::string("Calculator: ") + c.after_check);
    }
    // A check of the lamp's own is no job: the report does not name it.
    EXPECT_TRUE(CalculatorLines().empty());
  }
}

TEST_F(CalculatorModelTest, TheFinishReportNamesTheCalculatorOnceATask) {
  Attach(sim::CalcModel::Ti89);
  Open("auto");
  ReceiveTheVariable();
  EXPECT_EQ(CalculatorLines(), std::vector<std::string>{"Calculator: TI-89 (OS 2.09)"})
      << "a listing and a receive talked to it";
  // Its place: among the outcome lines, after the report's heading.
  const std::vector<std::string> heading{"The wizard has now completed the selected task.", " --- ", "Statusreport:",
                                         "Calculator: TI-89 (OS 2.09)"};
  ASSERT_GE(view.report.size(), heading.size());
  EXPECT_TRUE(std::equal(heading.begin(), heading.end(), view.report.begin()));

  // The next task's report names it again, once.
  for (int step = 0; step < 4 && core_->TheWizard().VisiblePage() != WizardPage::Menu; ++step) {
    core_->TheWizard().NextBtnClick(StepSender::NextButton);
  }
  ASSERT_EQ(core_->TheWizard().VisiblePage(), WizardPage::Menu);
  ReceiveTheVariable();
  EXPECT_EQ(CalculatorLines(), std::vector<std::string>{"Calculator: TI-89 (OS 2.09)"});
}

TEST_F(CalculatorModelTest, AJobTheCalculatorDidNotAnswerNamesNone) {
  Attach(sim::CalcModel::Ti89);
  MainWindowCore& core = Open("ti89");
  sim::Faults silent;
  silent.silent = true;
  calculator_->SetFaults(silent);
  core.TheWizard().TaskButtonClick(TaskButton::Get);
  core.TheWizard().NextBtnClick(StepSender::NextButton);
  EXPECT_FALSE(host.messages.empty()) << "the listing failed";
  EXPECT_TRUE(CalculatorLines().empty());
  EXPECT_EQ(Shown(), "TI-89") << "the set model stays beside the lamp";
}

TEST_F(CalculatorModelTest, ABusyCalculatorIsFoundByTheNextCheck) {
  Attach(sim::CalcModel::Ti89Titanium, "3.10");
  MainWindowCore& core = Open("auto");
  sim::Faults busy;
  busy.busy = true;
  calculator_->SetFaults(busy);
  EXPECT_THROW(core.Link().CheckReady(), ELinkError);
  EXPECT_EQ(Shown(), "");
  calculator_->SetFaults({});
  EXPECT_TRUE(core.Link().CheckReady());
  EXPECT_EQ(Shown(), "TI-89 Titanium (OS 3.10)");
  EXPECT_EQ(&ModelOf(core.Link()), &kTi89TitaniumModel);
}

TEST_F(CalculatorModelTest, AModelChosenInTheDialogTakesEffectOnTheOpenCable) {
  Attach(sim::CalcModel::Ti89);
  MainWindowCore& core = Open("auto");
  ASSERT_TRUE(core.Link().CheckReady());
  ASSERT_EQ(Shown(), "TI-89 (OS 2.09)");

  core.Settings().Model = "ti92p";
  core.ApplyDialogSettings();
  EXPECT_EQ(Shown(), "TI-92 Plus");
  EXPECT_EQ(&ModelOf(core.Link()), &kTi92PlusModel);
  EXPECT_TRUE(core.SerialPort().IsOpen()) << "the demo's device stays";

  // Back to automatic: found anew at the next check.
  core.Settings().Model = "auto";
  core.ApplyDialogSettings();
  EXPECT_EQ(Shown(), "");
  EXPECT_TRUE(core.Link().CheckReady());
  EXPECT_EQ(Shown(), "TI-89 (OS 2.09)");
  EXPECT_EQ(&ModelOf(core.Link()), &kTi89Model);
}

}  // namespace
}  // namespace vantora
