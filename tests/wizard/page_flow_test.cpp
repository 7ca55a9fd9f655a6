// The page flow: steps, captions, task choice, auto-advance, restart, exit and abort.
#include <gtest/gtest.h>

#include "link/tti92.h"
#include "sim/virtual_ti92.h"
#include "wizard/task_table.h"
#include "wizard/wizard_fixture.h"

namespace vantora {
namespace {

using test::WizardFixture;

// Drives the wizard the way a person would, through its button, list and radio handlers, and reads
// the outcome from what the view recorded and from the host's simulated clock and event pumps. The
// tests that need a later step set the kind, the sequence and the step index directly, which skips
// the entry actions of the steps before it. Those three values, the armed task button and the
// transfer mode together decide the captions and enabled buttons checked here.
class PageFlowTest : public ::testing::Test, public WizardFixture {
 protected:
  Wizard& w() { return *wizard; }
  // Steps forward without any entry action doing transfers (screenshot task: no grab).
  void ArmScreenshot() { w().TaskButtonClick(TaskButton::Screenshot); }
};

// Nothing is armed at the start, so the step list holds just the menu step and Next is off;
// choosing a task is the way forward.
TEST_F(PageFlowTest, StartsOnTheMenuWithNothingArmed) {
  EXPECT_EQ(w().VisiblePage(), WizardPage::Menu);
  EXPECT_EQ(w().Kind(), tkNone);
  EXPECT_EQ(view.steps, std::vector<std::string>{"Choose what to do"});
  EXPECT_EQ(view.selected_step, 0);
  EXPECT_EQ(view.help_line, "Welcome to Vantora! Please select what you want to do!");
  EXPECT_EQ(view.statuses.back(), "(none)");
  EXPECT_EQ(view.task_caption, "Vantora will help you do something!");
  EXPECT_FALSE(view.buttons.next_enabled);
  EXPECT_FALSE(view.buttons.previous_enabled);
  EXPECT_EQ(view.buttons.cancel_caption, "E&xit!");
}

TEST_F(PageFlowTest, TaskButtonArmsAndRaisingItDisarms) {
  // The first click presses the button down and loads the task's kind, step titles and report
  // heading; the second click on the same button raises it again.
  w().TaskButtonClick(TaskButton::Get);
  EXPECT_EQ(w().Kind(), tkReceiveVariables);
  EXPECT_EQ(view.task_button, TaskButton::Get);
  EXPECT_EQ(view.task_caption, "Wizard is helping you receiving variable(s):");
  EXPECT_EQ(view.steps, (std::vector<std::string>{"Choose what to do", "Select var(s)", "Receive var(s)",
                                                  "Save received", "Finished"}));
  // Arming fills the report with these three heading lines, and outcomes are appended after them.
  // The restart test below relies on that count.
  EXPECT_EQ(view.report, (std::vector<std::string>{"The wizard has now completed the selected task.", " --- ",
                                                   "Statusreport:"}));
  EXPECT_TRUE(view.buttons.next_enabled);
  EXPECT_EQ(w().VisiblePage(), WizardPage::Menu) << "auto-advance is off";

  w().TaskButtonClick(TaskButton::Get);
  EXPECT_EQ(view.task_button, std::nullopt);
  EXPECT_FALSE(view.buttons.next_enabled);
  EXPECT_FALSE(view.buttons.previous_enabled);
  // A kind other than tkNone therefore doesn't prove that a task is armed; the pressed task button
  // does, and Next follows it.
  EXPECT_EQ(w().Kind(), tkReceiveVariables) << "kind and sequence keep their values";
  EXPECT_EQ(w().StepIndex(), 0);
}

// The Next caption depends on the position in the sequence, not on the page: with four steps, step
// 1 shows Next, step 2, the last but one, shows Finish, and step 3 shows Restart.
TEST_F(PageFlowTest, CaptionsFollowTheSequence) {
  ArmScreenshot();  // 0, 1, 2, 9
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::ScreenShot);
  EXPECT_EQ(view.buttons.next_caption, "&Next");
  EXPECT_TRUE(view.buttons.previous_enabled);
  EXPECT_EQ(view.help_line, StepHelp(tkScreenshot, 1));
  EXPECT_EQ(view.selected_step, 1);
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::Screenshotedit);
  EXPECT_EQ(view.buttons.next_caption, "&Finish!");
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::Finished);
  EXPECT_EQ(view.buttons.next_caption, "&Restart");

  // Restart: back on the menu with the task reset.
  view.report.push_back("an outcome");
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::Menu);
  EXPECT_EQ(w().Kind(), tkNone);
  EXPECT_EQ(view.task_button, std::nullopt);
  EXPECT_EQ(view.steps, std::vector<std::string>{"Choose what to do"});
  // The outcome pushed above made four lines; three means that the restart put the report back to
  // its bare heading.
  EXPECT_EQ(view.report.size(), 3u);
  EXPECT_EQ(view.buttons.next_caption, "&Next");
  EXPECT_FALSE(view.buttons.previous_enabled);

  // Next with nothing armed wraps to the menu and changes nothing visible.
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::Menu);
  EXPECT_EQ(w().StepIndex(), 0);
  EXPECT_EQ(view.steps, std::vector<std::string>{"Choose what to do"});
}

TEST_F(PageFlowTest, ReceiveCaptionsOnEachStep) {
  // Step captions only; the steps' transfers are covered by the task tests.
  const TaskSequenceArray sequence = TaskSequenceOf(tkReceiveVariables);
  w().ArmTask(tkReceiveVariables, sequence);
  // Placed on step 2 without entering it, so the click below runs the entry of step 3 and no
  // receive is started.
  w().SetStepIndex(2);
  w().NextBtnClick(StepSender::NextButton);  // step 3, Receivelocal: no entry action
  EXPECT_EQ(w().VisiblePage(), WizardPage::Receivelocal);
  EXPECT_EQ(view.buttons.next_caption, "&Finish!");
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(view.buttons.next_caption, "&Restart");
}

TEST_F(PageFlowTest, PreviousStaysOffOnTheMenuWhenATransferStartedThereEnds) {
  // A send from the command line runs while the menu shows.
  for (const TaskButton task : {TaskButton::Screenshot, TaskButton::Get}) {
    // The same button is clicked again at the end of the round, which raises it, so the next task
    // starts from a disarmed menu.
    w().TaskButtonClick(task);
    w().Context().view.SetTransferMode(true);
    EXPECT_FALSE(view.buttons.previous_enabled);
    w().Context().view.SetTransferMode(false);
    EXPECT_EQ(w().VisiblePage(), WizardPage::Menu);
    // Leaving transfer mode turns the buttons back on, but Previous has to follow the step index:
    // at step 0 there is nothing to go back to, while Next returns because a task is armed.
    EXPECT_FALSE(view.buttons.previous_enabled);
    EXPECT_TRUE(view.buttons.next_enabled);
    w().TaskButtonClick(task);
  }
}

TEST_F(PageFlowTest, PreviousFromStepOneKeepsTheTaskArmed) {
  ArmScreenshot();
  w().NextBtnClick(StepSender::NextButton);
  w().NextBtnClick(StepSender::PreviousButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::Menu);
  // Going back to the menu differs from a restart: the button stays down and the kind stays set,
  // so the next click on Next enters step 1 again.
  EXPECT_EQ(view.task_button, TaskButton::Screenshot);
  EXPECT_FALSE(view.buttons.previous_enabled);
  EXPECT_EQ(w().Kind(), tkScreenshot);
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::ScreenShot);
}

TEST_F(PageFlowTest, FargoStepsMoveTheSelectionOverOnePage) {
  w().TaskButtonClick(TaskButton::Fargo);
  EXPECT_EQ(view.steps, (std::vector<std::string>{"Choose what to do", "Choose F-Version", "Receive content",
                                                  "Send Fargobackup", "Send old content", "Finish"}));
  // Steps 3 and 4 without their transfers: the selection moves, the page stays.
  w().ArmTask(tkNone, TaskSequenceOf(tkInsertFargo));
  w().SetStepIndex(2);
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::ReceiveProgress);
  EXPECT_EQ(view.selected_step, 3);
}

TEST_F(PageFlowTest, RadioChangeSwitchesTheReceiveTask) {
  w().TaskButtonClick(TaskButton::Get);
  w().SetStepIndex(1);
  // The radio swaps the kind and the titles of steps 2 and 3 in place. The step index has to stay
  // at 1, or the person would be thrown off the page holding the radio.
  w().BackupRadioClick(true);
  EXPECT_EQ(w().Kind(), tkReceiveBackup);
  EXPECT_TRUE(view.backup_radio);
  EXPECT_EQ(view.steps[2], "Receive backup");
  EXPECT_EQ(view.steps[3], "Save backup");
  EXPECT_EQ(view.selected_step, 1);
  w().BackupRadioClick(false);
  EXPECT_EQ(w().Kind(), tkReceiveVariables);
  EXPECT_EQ(view.steps[2], "Receive var(s)");
  EXPECT_EQ(view.steps[3], "Save received");
  EXPECT_EQ(w().StepIndex(), 1);
}

TEST_F(PageFlowTest, AutoAdvanceWaitsOneSecondUnlessThePageChanges) {
  w().ListDoubleClick();
  EXPECT_EQ(w().VisiblePage(), WizardPage::Menu) << "off: a double-click does nothing";
  EXPECT_TRUE(std::find(view.statuses.begin(), view.statuses.end(), "Going for next page in one second.") ==
              view.statuses.end());

  w().SetAutoNext(true);
  const int pumps_before = host.pumps;
  const std::uint32_t start = host.TickCount();
  ArmScreenshot();
  EXPECT_EQ(w().VisiblePage(), WizardPage::ScreenShot);
  EXPECT_NE(std::find(view.statuses.begin(), view.statuses.end(), "Going for next page in one second."),
            view.statuses.end());
  // Measured on the host's clock, read just before arming, since the click that arms the task also
  // runs the whole wait before it returns.
  EXPECT_GT(host.TickCount() - start, 1000u) << "the grace second passed on the clock";
  // The wait has to keep pumping events rather than block; otherwise the person could not step in
  // during the second, as the next part does.
  EXPECT_GT(host.pumps - pumps_before, 10) << "events ran during the grace second";

  // The person moves first: the pending advance does nothing.
  w().NextBtnClick(StepSender::PreviousButton);
  // Plays the person's click on Next from inside the wait that ClickNextButton starts below.
  host.on_pump = [this] {
    host.on_pump = nullptr;
    w().NextBtnClick(StepSender::NextButton);
  };
  w().ClickNextButton();
  // The person's click goes from step 0 to step 1; the wait then finds the page changed and drops
  // its own advance. Were both to count, Screenshotedit at step 2 would show.
  EXPECT_EQ(w().VisiblePage(), WizardPage::ScreenShot) << "one step, by the person, not two";
}

TEST_F(PageFlowTest, CommandLineModeAdvancesAtOnce) {
  // The first flag turns command line mode on, the second asks for the program to end after the
  // task. Auto-advance stays off here, so the mode alone moves the page on.
  w().SetCommandLine({true, false, {}});
  const std::uint32_t start = host.TickCount();
  ArmScreenshot();
  EXPECT_EQ(w().VisiblePage(), WizardPage::ScreenShot);
  EXPECT_LT(host.TickCount() - start, 1000u);
  EXPECT_EQ(view.statuses.back(), "(none)");
}

TEST_F(PageFlowTest, CommandLineExitEndsAfterTheLastStep) {
  w().SetCommandLine({true, true, {}});
  // A sequence of two steps makes step 1 the last, so one click on Next wraps to the menu, and the
  // end is requested there.
  w().ArmTask(tkConvertText, MakeTaskSequence({0, 8}));
  w().SetStepIndex(1);
  EXPECT_EQ(view.end_requests, 0);
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(view.end_requests, 1);
  EXPECT_TRUE(w().EndRequested());
  EXPECT_FALSE(w().CommandLineMode()) << "the task ended on the menu";
}

TEST_F(PageFlowTest, ExitButtonEndsOrAborts) {
  int exits = 0;
  w().on_exit = [&] { ++exits; };
  // In transfer mode the button only asks for an abort.
  w().Context().view.SetTransferMode(true);
  EXPECT_EQ(view.buttons.cancel_caption, "&Abort!");
  EXPECT_FALSE(view.buttons.next_enabled);
  EXPECT_FALSE(view.buttons.settings_enabled);
  w().CancelBtnClick();
  // The click just raises a flag on the link for the running transfer to notice; neither the exit
  // callback nor the end request may come yet.
  EXPECT_TRUE(link().AbortRequested);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(view.end_requests, 0);
  w().Context().view.SetTransferMode(false);
  EXPECT_TRUE(view.buttons.settings_enabled);
  w().CancelBtnClick();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(view.end_requests, 1);
}

// Exit! while the wizard waits on the calculator outside a transfer (here the ready check of
// a calculator that does not answer) asks first and does not hold the check up: No goes on,
// Yes stops it and ends the program once it has unwound.
TEST_F(PageFlowTest, ExitWhileTheCalculatorIsWorkedWithAsksFirst) {
  sim::Faults silent;
  silent.silent = true;
  calc().SetFaults(silent);
  // No comes first because the end requests are not reset between rounds: they stay 0 after No and
  // reach 1 after Yes.
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "Yes" : "No");
    int exits = 0;
    w().on_exit = [&] { ++exits; };
    view.stop_questions.clear();
    bool pressed = false;
    // Starts at a value the counter can't have, so the check for 0 below also proves that the
    // click returned while the work was still running.
    int exits_while_working = -1;
    host.on_pump = [&] {
      // Presses once, and only while work runs under the Exit! caption; during a transfer the same
      // button reads Abort! and takes the other path.
      if (pressed || !w().WorkRunning() || view.buttons.cancel_caption != "E&xit!") return;
      pressed = true;
      w().CancelBtnClick();
      exits_while_working = exits;
    };
    // The answer arrives through a separate call, not as a return value of the question, which is
    // what lets the check go on while the question is open.
    view.on_stop_question = [&] { w().StopQuestionAnswered(quit); };
    w().ReadyLampMouseUp();
    host.on_pump = nullptr;
    ASSERT_TRUE(pressed);
    EXPECT_EQ(exits_while_working, 0) << "nothing ends while the check runs";
    EXPECT_EQ(view.stop_questions, std::vector<std::string>{kStopAndQuitQuestion});
    EXPECT_FALSE(w().WorkRunning());
    EXPECT_EQ(exits, quit ? 1 : 0);
    EXPECT_EQ(view.end_requests, quit ? 1 : 0);
    // The callbacks hold this round's locals.
    w().on_exit = nullptr;
    view.on_stop_question = nullptr;
  }
  // With nothing running, Exit! ends at once without a question.
  view.stop_questions.clear();
  w().CancelBtnClick();
  EXPECT_TRUE(view.stop_questions.empty());
  // One request from the Yes round plus this click.
  EXPECT_EQ(view.end_requests, 2);
}

TEST_F(PageFlowTest, EveryStepHidesTheViewers) {
  ArmScreenshot();
  // Taken after arming, so that the two steps below alone account for the difference.
  const int before = view.viewer_hides;
  w().NextBtnClick(StepSender::NextButton);
  w().NextBtnClick(StepSender::PreviousButton);
  EXPECT_EQ(view.viewer_hides, before + 2);
}

TEST(StepTexts, KindSevenReadsTheSendTexts) {
  // A send from the command line has a kind of its own but shares the step texts of an ordinary
  // send, over all four steps.
  for (int step = 0; step < 4; ++step) EXPECT_EQ(StepText(tkCommandSend, step), StepText(tkSendFiles, step));
  EXPECT_EQ(StepHelp(tkReceiveBackup, 1), StepHelp(tkReceiveVariables, 1));
  EXPECT_EQ(StepTitle(tkConvertText, 1), "Select and Convert");
  // tkNone has the menu step alone, so asking for step 1 gives an empty text.
  EXPECT_EQ(StepText(tkNone, 1), "");
}

}  // namespace
}  // namespace vantora
