/*
 * Drives the wizard's steps. A task button picks a sequence of pages, NextBtnClick moves
 * step_index_ through it and runs the entry action of the page reached, and the end of the
 * sequence leads back to the menu. The view is told of each change, while the current page,
 * buttons and task are kept here. Work can pump events, so clicks may arrive in the middle of it;
 * stopping and quitting therefore only set flags, which take effect when the running work ends.
 */
#include "wizard/wizard.h"

#include <exception>
#include <utility>

#include "link/host_services.h"
#include "link/tti92.h"
#include "wizard/forwarding_view.h"

namespace vantora {

namespace {

constexpr const char* kWelcomeHelp = "Welcome to Vantora! Please select what you want to do!";
constexpr const char* kNextCaption = "&Next";
constexpr const char* kFinishCaption = "&Finish!";
constexpr const char* kRestartCaption = "&Restart";
constexpr std::uint32_t kAutoNextGrace = 1000;

TaskKind KindOf(TaskButton button) {
  switch (button) {
    case TaskButton::Screenshot: return tkScreenshot;
    case TaskButton::Get: return tkReceiveVariables;
    case TaskButton::Send: return tkSendFiles;
    case TaskButton::Fargo: return tkInsertFargo;
    case TaskButton::OsUpgrade: return tkOsUpgrade;
  }
  return tkNone;
}

// The end of a sequence is its first marker; a position after it is no end.
bool IsEndAt(const TaskSequenceArray& sequence, int position) {
  for (int i = 0; i < static_cast<int>(sequence.size()); ++i) {
    if (sequence[static_cast<std::size_t>(i)] == kEndMarker) return i == position;
  }
  // A sequence that fills the whole array has no marker, so its length counts as the end.
  return position == static_cast<int>(sequence.size());
}

}  // namespace

Wizard::Wizard(TTI92& link, HostServices& host, WizardView& view, WizardOptions options)
    : link_(link),
      host_(host),
      view_(view),
      forwarding_(std::make_unique<ForwardingView>(*this)),
      context_{link, *forwarding_, host},
      options_(std::move(options)) {
  scr_shot_.FillWhite();
  scr_shot2_.FillWhite();
}

Wizard::~Wizard() = default;

void Wizard::Start() {
  kind_ = tkNone;
  sequence_ = MakeTaskSequence({0});
  step_index_ = 0;
  ShowPage(WizardPage::Menu);
  view_.SetTaskCaption(kInitialTaskCaption);
  SetTaskButtonDown(std::nullopt);
  view_.SetReceiveRadios(backup_radio_);
  view_.SetStepList({StepTitle(tkNone, 0)});
  view_.SelectStep(0);
  view_.SetHelpLine(kWelcomeHelp);
  ShowStatus(context_, kIdleStatus);
  WizardButtons buttons;
  buttons.next_enabled = false;
  buttons.previous_enabled = false;
  SetButtons(buttons);
}

void Wizard::NextBtnClick(StepSender sender) {
  // Marks work as running until the method is left, by whichever path, so that a quit asked for
  // meanwhile is put off.
  const WorkScope working(*this);
  // An exception that leaves a step is shown and the step ends where it stands.
  try {
    view_.HideViewers();
    // True on the last step of a command line job that is to exit: the end is requested where Next
    // would otherwise just restart.
    if (command_line_.mode && command_line_.exit && IsEndAt(sequence_, step_index_ + 1)) {
      end_requested_ = true;
      view_.RequestProgramEnd();
    }
    if (sender == StepSender::PreviousButton) {
      SelectNextVisPage(false);
      SetHelpForStep();
      // Going back does not run EntryAction, so the two pages that list live contents refresh them
      // here.
      if (visible_ == WizardPage::Receive) {
        FetchDirectory();
      } else if (visible_ == WizardPage::FileSelect) {
        ListFilesClick();
        view_.LayoutInfoPanel();
      }
    } else {
      SelectNextVisPage(true);
      SetHelpForStep();
      // Lets the new page paint before its entry action starts.
      host_.ProcessMessages();
      // When the entry action returns false, the captions stay as they are.
      if (!EntryAction()) return;
      if (visible_ == WizardPage::Menu) {
        command_line_.mode = false;
        SetTaskButtonDown(std::nullopt);
        sequence_ = MakeTaskSequence({0});
        kind_ = tkNone;
        FillStepList();
      } else if (visible_ == WizardPage::ConvertTxt) {
        ConvertStep();
      }
    }
    UpdateCaptions();
  } catch (const std::exception& error) {
    host_.MessageBox(error.what(), MsgIcon::Error, MsgButtons::Ok);
  }
}

void Wizard::SelectNextVisPage(bool forward) {
  step_index_ += forward ? 1 : -1;
  // Running past the last step wraps to the menu at index 0. The length is tested first so that
  // the marker lookup stays inside the array.
  if (step_index_ >= static_cast<int>(kTaskSequenceLength) ||
      (step_index_ >= 0 && sequence_[static_cast<std::size_t>(step_index_)] == kEndMarker)) {
    step_index_ = 0;
  }
  if (step_index_ < 0) step_index_ = 0;
  ShowPage(static_cast<WizardPage>(sequence_[static_cast<std::size_t>(step_index_)]));
  WizardButtons buttons = buttons_;
  buttons.previous_enabled = visible_ != WizardPage::Menu;
  SetButtons(buttons);
}

void Wizard::SetHelpForStep() {
  const bool os_finish = kind_ == tkOsUpgrade && visible_ == WizardPage::Finished && !os_outcome_.empty();
  view_.SetHelpLine(os_finish ? os_outcome_ + " Read the status report below. To do another task, click Restart; to "
                                              "end, click Exit!"
                              : StepHelp(kind_, step_index_));
  view_.SelectStep(step_index_);
}

void Wizard::UpdateCaptions() {
  WizardButtons buttons = buttons_;
  // With steps 0 to 3 and the end at 4, step 2 reads Finish and step 3 reads Restart. The menu is
  // excepted because a sequence of the menu alone also ends right after it.
  buttons.next_caption = IsEndAt(sequence_, step_index_ + 2) ? kFinishCaption : kNextCaption;
  if (IsEndAt(sequence_, step_index_ + 1) && visible_ != WizardPage::Menu) buttons.next_caption = kRestartCaption;
  SetButtons(buttons);
}

void Wizard::ClickNextButton() {
  const WizardPage remembered = visible_;
  if (!options_.auto_next && !command_line_.mode) return;
  // Next on the finish page restarts and wipes the report; a transfer started there (the
  // Fargo standard pack) ends with its lines added to the report instead.
  if (visible_ == WizardPage::Finished && !command_line_.mode) return;
  ShowStatus(context_, kAutoNextStatus);
  const std::uint32_t start = host_.TickCount();
  do {
    host_.ProcessMessages();
  } while (!command_line_.mode && visible_ == remembered &&
           static_cast<std::uint32_t>(host_.TickCount() - start) <= kAutoNextGrace);
  ShowStatus(context_, kIdleStatus);
  // If the user changed the page during the wait, the automatic step is dropped.
  if (visible_ == remembered) NextBtnClick(StepSender::NextButton);
}

void Wizard::FillStepList() {
  std::vector<std::string> titles;
  for (std::size_t n = 0; n < kTaskSequenceLength && sequence_[n] != kEndMarker; ++n) {
    titles.push_back(StepTitle(kind_, static_cast<int>(n)));
  }
  view_.SetStepList(titles);
  view_.SelectStep(0);
  view_.ClearReport();
  // Cleared along with the report, so that the next job names its calculator again.
  calculator_named_ = false;
  os_outcome_.clear();
  view_.AddReportLine("The wizard has now completed the selected task.");
  view_.AddReportLine(" --- ");
  view_.AddReportLine("Statusreport:");
}

void Wizard::ResetTransferPages() {
  view_.SetLabel(TransferLabel::TransferState, "Transfer has not started yet..");
  view_.SetProgressPosition(ProgressBar::Variable, 0);
  view_.SetProgressPosition(ProgressBar::Total, 0);
  forwarding_->ClearJobList();
  view_.SetLabel(TransferLabel::SaveStatus, "(idle)");
  view_.SetProgressPosition(ProgressBar::Save, 0);
  view_.SetProgressPosition(ProgressBar::SaveBackup, 0);
  view_.SetConvertPosition(0);
  view_.SetConvertStatus("(idle)");
  SetConvertFields("", "");
  view_.ResetInfoPanel();
  WizardButtons buttons = buttons_;
  buttons.next_enabled = false;
  buttons.previous_enabled = false;
  SetButtons(buttons);
}

void Wizard::TaskButtonClick(TaskButton button) {
  // Clicking the pressed button releases it. The pages are then reset with Next disabled, and no
  // task is started.
  SetTaskButtonDown(task_button_down_ == button ? std::nullopt : std::optional<TaskButton>(button));
  ResetTransferPages();
  if (task_button_down_ != button) return;
  const TaskKind kind = KindOf(button);
  view_.SetTaskCaption(TaskCaptionOf(kind));
  sequence_ = TaskSequenceOf(kind);
  kind_ = kind;
  FillStepList();
  WizardButtons buttons = buttons_;
  buttons.next_enabled = true;
  SetButtons(buttons);
  ClickNextButton();
}

void Wizard::BackupRadioClick(bool backup_checked) {
  backup_radio_ = backup_checked;
  view_.SetReceiveRadios(backup_checked);
  kind_ = backup_checked ? tkReceiveBackup : tkReceiveVariables;
  sequence_ = TaskSequenceOf(kind_);
  FillStepList();
  // FillStepList highlights step 0, but the radios belong to the receive page at step 1.
  view_.SelectStep(1);
}

void Wizard::CancelBtnClick() {
  // The caption serves as the state: anything but Exit means a transfer is running. An ordinary
  // one is aborted at once, while an OS transfer asks first.
  if (buttons_.cancel_caption != kExitCaption) {
    if (os_transfer_running_) {
      // Makes StopQuestionAnswered read the answer as stopping the transfer, not as quitting.
      quit_question_open_ = false;
      view_.AskToStop(kStopOsQuestion);
      return;
    }
    link_.AbortRequested = true;
    return;
  }
  QuitClick();
}

void Wizard::QuitClick() {
  if (!WorkRunning()) {
    Quit();
    return;
  }
  quit_question_open_ = true;
  view_.AskToStop(kStopAndQuitQuestion);
}

void Wizard::Quit() {
  if (on_exit) on_exit();
  end_requested_ = true;
  view_.RequestProgramEnd();
}

void Wizard::WorkEnded() noexcept {
  // The order matters: while outer work is still running, the exchange is skipped and the quit
  // request survives. Only the outermost end consumes it.
  if (--work_depth_ > 0 || !std::exchange(quit_after_work_, false)) return;
  try {
    Quit();
  } catch (...) {
    // The exit path shows its own failures; the program ends all the same.
    end_requested_ = true;
  }
}

void Wizard::StopQuestionAnswered(bool stop) {
  if (std::exchange(quit_question_open_, false)) {
    if (!stop || end_requested_) return;
    // The work may have finished while the question was open; then nothing is left to wait for.
    // Otherwise the link is asked to abort and WorkEnded quits later.
    if (!WorkRunning()) {
      Quit();
      return;
    }
    link_.AbortRequested = true;
    quit_after_work_ = true;
    return;
  }
  // A late yes is ignored once the OS transfer is over, so it cannot abort a later job.
  if (stop && os_transfer_running_) link_.AbortRequested = true;
}

void Wizard::ReadyLampMouseUp() {
  const WorkScope working(*this);
  try {
    link_.CheckReady();
  } catch (const std::exception& error) {
    host_.MessageBox(error.what(), MsgIcon::Error, MsgButtons::Ok);
  }
}

void Wizard::CalculatorAnswered(const std::string& description) {
  // A check of the lamp's own runs outside a transfer and is no job's.
  if (!transfer_mode_ || calculator_named_ || description.empty()) return;
  calculator_named_ = true;
  view_.AddReportLine("Calculator: " + description);
}

void Wizard::ArmTask(TaskKind kind, const TaskSequenceArray& sequence) {
  kind_ = kind;
  sequence_ = sequence;
}

void Wizard::SetTaskButtonDown(std::optional<TaskButton> button) {
  task_button_down_ = button;
  view_.SetTaskButtonDown(button);
}

void Wizard::SetButtons(const WizardButtons& buttons) {
  // Callers copy buttons_, change some fields and pass the copy back, so the stored set must match
  // what the view shows.
  buttons_ = buttons;
  // Nothing comes before the menu, whatever brought the wizard back to it.
  if (visible_ == WizardPage::Menu) buttons_.previous_enabled = false;
  view_.SetButtons(buttons_);
}

void Wizard::OnTransferMode(bool on) {
  transfer_mode_ = on;
  WizardButtons buttons = buttons_;
  buttons.next_enabled = !on;
  buttons.previous_enabled = !on;
  buttons.settings_enabled = !on;
  buttons.cancel_caption = on ? kAbortCaption : kExitCaption;
  SetButtons(buttons);
  view_.SetTransferMode(on);
}

void Wizard::ShowPage(WizardPage page) {
  visible_ = page;
  view_.ShowPage(page);
}

void Wizard::SetConvertFields(const std::string& convert_file, const std::string& convert_to) {
  convert_file_ = convert_file;
  convert_to_ = convert_to;
  view_.SetConvertFields(convert_file_, convert_to_);
}

std::string Wizard::HelpAddress() const {
  // The page's number follows the question mark, as in "helpdirect.html?3" for page 3.
  return options_.website + "/Vantora/help/helpdirect.html?" + std::to_string(static_cast<int>(visible_));
}

std::string Wizard::InfoAddress() const { return options_.website + "/Vantora/info/"; }

}  // namespace vantora
