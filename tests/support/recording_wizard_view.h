/*
 * Extends the transfer recorder to the whole wizard window, so the wizard can run without a user
 * interface. Calls that set a state overwrite one field, so a test sees the latest value; pages,
 * addresses, models and questions are appended and keep their order. Selections run the other way:
 * the test fills them and the wizard reads them. Each question with a scripted answer is recorded
 * first, then takes the front of its queue, or a fixed fallback when the queue is empty.
 */
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/screen_picture.h"
#include "support/recording_view.h"
#include "wizard/wizard_view.h"

namespace vantora::test {

// The main window as a recorder: what the wizard shows, and scripted answers to its questions.
class RecordingWizardView : public RecordingViewOf<WizardView> {
 public:
  void ShowPage(WizardPage page) override { pages.push_back(page); }
  void SetStepList(const std::vector<std::string>& titles) override { steps = titles; }
  void SelectStep(int index) override { selected_step = index; }
  void SetHelpLine(const std::string& text) override { help_line = text; }
  void SetTaskCaption(const std::string& text) override { task_caption = text; }
  void SetTaskButtonDown(std::optional<TaskButton> button) override { task_button = button; }
  void SetButtons(const WizardButtons& state) override { buttons = state; }
  // Empties the inherited report, so a test sees just the lines added since the last clearing.
  void ClearReport() override { this->report.clear(); }
  void SetReceiveRadios(bool backup_checked) override { backup_radio = backup_checked; }
  // Returned as the test set it, without a check against the rows in directory; the test must keep
  // the indexes in range.
  std::vector<std::size_t> SelectedDirectoryRows() override { return directory_selection; }

  void ShowFolderHistory(const FolderHistory& history) override { folder_history = history; }
  void ShowFileList(const std::vector<FileListRow>& rows) override { file_rows = rows; }
  std::vector<std::size_t> SelectedFileRows() override { return file_selection; }
  void ShowInfoPanel(const InfoPanelData& data) override { info_panel = data; }
  // Leaves the optional empty, which tells a reset panel from one that shows blank data.
  void ResetInfoPanel() override { info_panel.reset(); }
  void LayoutInfoPanel() override { ++layouts; }

  void SetConvertFields(const std::string& file, const std::string& to) override {
    convert_file = file;
    convert_to = to;
  }
  void SetConvertStatus(const std::string& text) override { convert_status = text; }
  void SetConvertMax(std::int64_t maximum) override { convert_max = maximum; }
  void SetConvertPosition(std::int64_t position) override { convert_position = position; }
  // Records the question as the window words it; no answer scripted: No.
  bool ReplaceUnknownCharacters(const std::string& source_name,
                                const std::vector<UnknownCharacter>& unknown) override {
    // The list of characters is not kept, just the finished text, so tests compare the wording
    // itself.
    unknown_questions.push_back(UnknownCharactersQuestion(source_name, unknown));
    if (unknown_answers.empty()) return false;
    const bool answer = unknown_answers.front();
    unknown_answers.pop_front();
    return answer;
  }

  // Grab selects grab_image and every other value edit_image; each keeps its latest picture.
  void ShowScreenImage(ScreenImage which, const ScreenPicture& picture) override {
    (which == ScreenImage::Grab ? grab_image : edit_image) = picture;
  }
  void HideViewers() override { ++viewer_hides; }
  void OpenUrl(const std::string& address) override { urls.push_back(address); }
  void RequestProgramEnd() override { ++end_requests; }
  void ShowCreditsList() override { ++credits_shown; }
  void ShowCalculatorModel(const std::string& text) override { calculator_models.push_back(text); }
  void AskToStop(const std::string& question) override {
    stop_questions.push_back(question);
    // Runs inside AskToStop, before it returns to the wizard, so a callback that answers at once
    // re-enters the wizard. The question is already recorded by then.
    if (on_stop_question) on_stop_question();
  }
  void DropStopQuestion() override { ++stop_questions_dropped; }

  std::optional<std::filesystem::path> AskSaveFileName(const SaveDialogSetup& setup) override {
    save_setups.push_back(setup);
    // An empty result has two sources: a script that ran out, and a scripted nullopt that plays a
    // cancelled dialog. The second uses up an entry, so a later question still gets its own
    // answer.
    if (save_answers.empty()) return std::nullopt;
    auto answer = save_answers.front();
    save_answers.pop_front();
    return answer;
  }
  int AskFargoLibraries(const std::string& caption) override {
    library_captions.push_back(caption);
    // The fallback is 2, the same "no" that NoLibraries gives.
    if (library_answers.empty()) return 2;
    const int answer = library_answers.front();
    library_answers.pop_front();
    return answer;
  }

  std::vector<WizardPage> pages;
  std::vector<std::string> steps;
  // Stays -1 until the wizard selects a step, so a test can tell that from step 0.
  int selected_step = -1;
  std::string help_line;
  std::string task_caption;
  // Empty both before the first call and after a call that passes no button.
  std::optional<TaskButton> task_button;
  WizardButtons buttons;
  bool backup_radio = false;
  std::vector<std::size_t> directory_selection;
  FolderHistory folder_history;
  std::vector<FileListRow> file_rows;
  std::vector<std::size_t> file_selection;
  std::optional<InfoPanelData> info_panel;
  int layouts = 0;
  std::string convert_file, convert_to, convert_status;
  std::int64_t convert_max = 0, convert_position = 0;
  std::vector<std::string> unknown_questions;
  std::deque<bool> unknown_answers;
  std::optional<ScreenPicture> grab_image, edit_image;
  int viewer_hides = 0;
  std::vector<std::string> urls;
  int end_requests = 0;
  int credits_shown = 0;
  std::vector<std::string> calculator_models;  // every text shown beside the ready lamp
  std::vector<std::string> stop_questions;
  // Answers a stop question (through Wizard::StopQuestionAnswered), now or later.
  std::function<void()> on_stop_question;
  int stop_questions_dropped = 0;
  std::vector<SaveDialogSetup> save_setups;
  std::deque<std::optional<std::filesystem::path>> save_answers;
  std::vector<std::string> library_captions;
  std::deque<int> library_answers;
};

}  // namespace vantora::test
