#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_list.h"
#include "files/save_as_92g.h"
#include "protocol/screen_picture.h"
#include "protocol/transfer.h"
#include "protocol/transfer_view.h"
#include "wizard/task_table.h"
#include "wizard/wizard_view.h"

namespace vantora {

struct CalcModel;

// The status while auto-advance waits before it goes on; the longest the status line shows.
inline constexpr const char* kAutoNextStatus = "Going for next page in one second.";

// After a backup was received and its save dialog cancelled.
inline constexpr const char* kDiscardBackupQuestion =
    "The received backup has not been saved. Discard it?\r(No goes back to the save dialog.)";
inline constexpr const char* kBackupDiscardedLine = "The received backup was discarded without saving.";

// Abort during an operating system transfer asks this first.
inline constexpr const char* kStopOsQuestion =
    "Stop sending the operating system?\r\rThe calculator will then show \"Waiting to receive\": it waits for an "
    "operating system and takes nothing else until one arrives whole. Start the upgrade again with the same file "
    "to finish it.";

// Exit! (or closing the window) while the wizard works with the calculator asks this first.
inline constexpr const char* kStopAndQuitQuestion =
    "Stop the transfer and quit?\r\rWhat the calculator has not sent or received whole is lost: it is neither "
    "saved nor kept on the calculator.";

class HostServices;
class TTI92;

// What the wizard's tasks work with, taken from the settings at start and edited by the
// settings and show-files dialogs.
struct WizardOptions {
  bool auto_next = false;  // the AutoNext check box
  bool store_folders = true;
  bool autocollect_libraries = true;
  std::string fargo1_library_dir;  // folders end with a separator
  std::string fargo2_library_dir;
  std::filesystem::path own_folder;  // the per-user data folder: temporary files, content.92g, Fargo backups
  TempFilePaths temp;
  FileListSettings file_list;
  FolderHistory history;
  int file_sort_column = kSortByName;
  // Base address of the help and info pages, without a trailing separator.
  std::string website;
  // The settings' model ("ti89"), "auto" when it is found.
  std::string model_setting = "auto";
};

// What the parsed command line tells the page flow.
struct WizardCommandLine {
  bool mode = false;  // CommandLineMode
  bool exit = false;  // EXIT was given
  std::filesystem::path file;  // the file a command-line send sends
};

// Which control raised a step: Previous steps back, anything else forward.
enum class StepSender { NextButton, PreviousButton, Window };

// The main window's logic without a window: the page flow, the tasks' entry actions and the
// page buttons. Events come from the window (or a test), outputs go to the WizardView.
class Wizard {
 public:
  Wizard(TTI92& link, HostServices& host, WizardView& view, WizardOptions options);
  ~Wizard();
  Wizard(const Wizard&) = delete;
  Wizard& operator=(const Wizard&) = delete;

  // Start-up state: menu page, kind 0, buttons idle, "(none)".
  void Start();

  // Page flow.
  void NextBtnClick(StepSender sender);
  void SelectNextVisPage(bool forward);
  void ClickNextButton();
  void FillStepList();
  void ResetTransferPages();
  // The task button group: a click toggles the button (the group keeps at most one down).
  void TaskButtonClick(TaskButton button);
  void BackupRadioClick(bool backup_checked);
  void CancelBtnClick();
  // Quitting while work with the calculator runs: asks first (without waiting, so the work
  // goes on meanwhile); Yes stops it and ends the program. Nothing running: ends at once.
  void QuitClick();
  // The answer to the view's AskToStop.
  void StopQuestionAnswered(bool stop);
  // A step, a page button or a ready check is under way: its work with the calculator may be
  // waiting on the cable while the window takes clicks.
  bool WorkRunning() const { return work_depth_ > 0; }
  void ReadyLampMouseUp();
  // A calculator answered a ready check: a job that talks to it names it in the finish report,
  // once a task.
  void CalculatorAnswered(const std::string& description);
  // A double-click on ListView1, the file list or "A complete memory-backup".
  void ListDoubleClick() { ClickNextButton(); }

  // Page buttons.
  void GrabClick();               // "&Grab!"
  void UpdateDirectoryClick();    // "&Update"
  void SaveReceivedClick();       // "&Save to file"
  void ScreenshotCopied();        // after "&Copy image" put the picture on the clipboard
  void ScreenshotSaved(const std::string& file_name);  // after "&Save image" wrote the BMP
  void ListFilesClick();          // "Update!" and every re-listing of the file page
  void FileListClick();           // a selection change in the file list
  void FileListColumnClick(int column);  // a click on a column header of the file list
  void FolderHistoryPicked(std::size_t index);
  void FolderChosen(const std::string& folder);
  void SetFargoGeneration(bool new_fargo) { new_fargo_ = new_fargo; }
  void WhatIsFargoClick();

  // The exit button's work before the program ends: save the settings, close the serial port.
  std::function<void()> on_exit;

  void SetAutoNext(bool on) { options_.auto_next = on; }
  void SetCommandLine(const WizardCommandLine& command_line) { command_line_ = command_line; }
  void SetConvertFields(const std::string& convert_file, const std::string& convert_to);

  // The state the page flow keeps.
  TaskKind Kind() const { return kind_; }
  const TaskSequenceArray& Sequence() const { return sequence_; }
  int StepIndex() const { return step_index_; }
  WizardPage VisiblePage() const { return visible_; }
  const WizardButtons& Buttons() const { return buttons_; }
  std::optional<TaskButton> TaskButtonDown() const { return task_button_down_; }
  bool BackupRadioChecked() const { return backup_radio_; }
  // The received backup is a TI-92's memory image; a Flash model's is its variables.
  bool ImageBackup() const;
  bool CommandLineMode() const { return command_line_.mode; }
  bool EndRequested() const { return end_requested_; }
  const std::vector<VariableRow>& DirectoryRows() const { return directory_rows_; }
  const std::vector<FileListRow>& FileRows() const { return file_rows_; }
  const ScreenPicture& GrabImage() const { return scr_shot_; }
  const ScreenPicture& EditImage() const { return scr_shot2_; }
  const std::string& ConvertFile() const { return convert_file_; }
  const std::string& ConvertTo() const { return convert_to_; }
  const std::filesystem::path& FargoBackupFile() const { return fargo_backup_file_; }
  const std::string& FargoVersionTag() const { return fargo_version_tag_; }
  WizardOptions& Options() { return options_; }
  const WizardOptions& Options() const { return options_; }
  TransferContext& Context() { return context_; }
  // Where a save dialog starts: the folder of the last file saved in this run, else the file
  // page's folder.
  std::filesystem::path SaveFolder() const;
  void RememberSaveFolder(const std::filesystem::path& saved_file);
  // What "&View" on the file page shows: the first selected row's file when it is a file on
  // disk (not the placeholder row, not a vanished file or a folder).
  std::optional<std::filesystem::path> FileToView(const std::vector<std::size_t>& selected_rows) const;

  // Sequence and kind as the command line's first paint sets them.
  void ArmTask(TaskKind kind, const TaskSequenceArray& sequence);
  void SetStepIndex(int step) { step_index_ = step; }
  void SetTaskButtonDown(std::optional<TaskButton> button);

  std::string HelpAddress() const;
  std::string InfoAddress() const;

 private:
  class ForwardingView;
  // Counts the work under way for WorkRunning.
  class WorkScope {
   public:
    explicit WorkScope(Wizard& wizard) : wizard_(wizard) { ++wizard_.work_depth_; }
    ~WorkScope() { wizard_.WorkEnded(); }
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;

   private:
    Wizard& wizard_;
  };

  void Quit();
  void WorkEnded() noexcept;

  bool EntryAction();  // false: the step ends early (no caption update)
  void UpdateCaptions();
  void SetHelpForStep();
  void SetButtons(const WizardButtons& buttons);
  void OnTransferMode(bool on);
  void ShowPage(WizardPage page);

  // Entry actions.
  void FetchDirectory();
  void ReceiveSelected();
  bool ReceiveApplications(const std::vector<VariableRow>& applications);
  void ReceiveMemoryBackup();
  void SaveBackupStep();
  // The file page's selected files (not the placeholder row), by name in its folder.
  std::vector<std::string> SelectedFileNames();
  void SendSelectedFiles();
  void UpgradeOperatingSystem();
  // The model a calculator waiting for an OS is taken for (it tells none); null when unknown.
  const CalcModel* ModelWaitingForOs();
  // The OS task ends without sending: the page and, later, the finish page say so.
  void OsTaskEnds(const std::string& outcome);
  // On a Flash model a lone group file may be a backup: true when the person chose to restore
  // it, whatever came of that.
  bool RestoredInstead(const std::filesystem::path& file);
  bool SaveBeforeErasing(const CalcModel& model);
  void ConvertStep();
  void ConvertAndMoveOn(const std::string& comment);
  bool FargoReceiveContent();
  void FargoSendBackup();
  void FargoSendContent();
  SendJobSettings SendSettings() const;
  FileSaveSettings SaveOptions() const;
  std::filesystem::path CurrentFolder() const;

  TTI92& link_;
  HostServices& host_;
  WizardView& view_;
  std::unique_ptr<ForwardingView> forwarding_;
  TransferContext context_;
  WizardOptions options_;
  WizardCommandLine command_line_;

  TaskKind kind_ = tkNone;
  TaskSequenceArray sequence_ = MakeTaskSequence({0});
  int step_index_ = 0;
  WizardPage visible_ = WizardPage::Menu;
  WizardButtons buttons_;
  std::optional<TaskButton> task_button_down_;
  bool backup_radio_ = false;
  bool transfer_mode_ = false;
  bool end_requested_ = false;
  bool new_fargo_ = true;
  bool calculator_named_ = false;
  bool os_transfer_running_ = false;
  // What the OS task's finish page says came of it; empty before the task ends.
  std::string os_outcome_;
  int work_depth_ = 0;
  // The open stop question is the one about quitting.
  bool quit_question_open_ = false;
  // Yes to that question: the program ends once the work has unwound (the cable stays open
  // until then).
  bool quit_after_work_ = false;

  std::vector<VariableRow> directory_rows_;
  std::vector<FileListRow> file_rows_;
  std::vector<std::string> job_lines_;
  ScreenPicture scr_shot_;
  ScreenPicture scr_shot2_;
  std::string convert_file_;
  std::string convert_to_;
  std::filesystem::path fargo_backup_file_;
  std::filesystem::path last_save_folder_;
  std::string fargo_version_tag_;
  // The backup replaces everything on the calculator: it goes only after the content was saved.
  bool fargo_content_saved_ = false;
};

}  // namespace vantora
