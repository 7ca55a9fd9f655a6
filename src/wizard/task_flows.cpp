#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "files/save_as_92g.h"
#include "files/text_conversion.h"
#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/backup_receive.h"
#include "protocol/directory_listing.h"
#include "protocol/send_job.h"
#include "protocol/variable_receive.h"
#include "wizard/forwarding_view.h"
#include "wizard/rom_version_question.h"
#include "wizard/wizard.h"

namespace vantora {

namespace fs = std::filesystem;

bool Wizard::EntryAction() {
  const int step = step_index_;
  switch (kind_) {
    case tkReceiveVariables:
      if (step == 1) FetchDirectory();
      if (step == 2) ReceiveSelected();
      break;
    case tkReceiveBackup:
      if (step == 1) FetchDirectory();
      if (step == 2) ReceiveMemoryBackup();
      if (step == 3) SaveBackupStep();
      break;
    case tkSendFiles:
    case tkCommandSend:
      if (step == 1) {
        ListFilesClick();
        view_.LayoutInfoPanel();
      }
      if (step == 2) SendSelectedFiles();
      break;
    case tkScreenshot:
      if (step == 2) {
        scr_shot2_ = scr_shot_;
        view_.ShowScreenImage(ScreenImage::Edit, scr_shot2_);
      }
      break;
    case tkInsertFargo:
      if (step == 2) return FargoReceiveContent();
      if (step == 3) FargoSendBackup();
      if (step == 4) FargoSendContent();
      break;
    case tkConvertText:
      if (step == 1) ConvertStep();
      break;
    case tkNone:
      break;
  }
  return true;
}

void Wizard::FetchDirectory() { FetchDirectoryList(context_); }

void Wizard::UpdateDirectoryClick() { FetchDirectory(); }

void Wizard::ReceiveSelected() {
  forwarding_->ClearJobList();
  std::vector<VariableRow> job;
  for (std::size_t index : view_.SelectedDirectoryRows()) {
    if (index >= directory_rows_.size()) continue;
    job.push_back(directory_rows_[index]);
    forwarding_->AddJobLine(directory_rows_[index].name);
  }
  if (ReceiveAll(context_, options_.temp, job)) ClickNextButton();
}

void Wizard::ReceiveMemoryBackup() {
  forwarding_->ClearJobList();
  forwarding_->AddJobLine("memory-backup");
  if (ReceiveBackup(context_, options_.temp)) ClickNextButton();
}

void Wizard::SaveBackupStep() {
  for (;;) {
    const auto file = view_.AskSaveFileName(BackupSaveDialogSetup(SaveFolder()));
    if (file) {
      RememberSaveFolder(*file);
      const std::string comment = AskComment(*forwarding_, *file, std::time(nullptr));
      SaveAs92g(context_, SaveOptions(), *file, true, comment, true);
      break;
    }
    // A whole memory backup took a while to receive: it goes only when the user says so.
    if (ReadTempIndex(options_.temp).empty()) break;
    if (context_.host.MessageBox(kDiscardBackupQuestion, MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes) {
      forwarding_->AddReportLine(kBackupDiscardedLine);
      break;
    }
  }
  ClickNextButton();
}

void Wizard::SendSelectedFiles() {
  forwarding_->ClearJobList();
  AskingRomVersionQuestion rom_question(host_);
  SendJobSettings settings = SendSettings();
  settings.rom_version_question = &rom_question;
  // A file the calculator refused in part keeps the finish page from coming up by itself.
  if (command_line_.mode) {
    if (SendFileList(context_, settings, view_, {command_line_.file})) ClickNextButton();
    return;
  }
  std::vector<std::string> selected;
  for (std::size_t index : view_.SelectedFileRows()) {
    if (index < file_rows_.size() && !file_rows_[index].Placeholder) selected.push_back(file_rows_[index].DiskName);
  }
  if (SendFiles(context_, settings, view_, CurrentFolder().string(), selected)) ClickNextButton();
}

void Wizard::ConvertStep() {
  if (convert_to_.empty()) {
    SaveDialogSetup setup;
    setup.default_extension = "92t";
    setup.file_name = "*.92t";
    setup.filter = "TI92-Textfiles|*.92t";
    setup.initial_folder = fs::path(convert_file_).parent_path().string();
    const auto chosen = view_.AskSaveFileName(setup);
    if (!chosen) return;
    try {
      SetConvertFields(convert_file_, chosen->string());
      const std::string comment = AskComment(*forwarding_, convert_to_, std::time(nullptr));
      ConvertAndMoveOn(comment);
    } catch (const std::exception& error) {
      ShowErrorReport(host_, "converting text", error);
    }
    return;
  }
  ConvertAndMoveOn(AskComment(*forwarding_, convert_to_, std::time(nullptr)));
}

void Wizard::ConvertAndMoveOn(const std::string& comment) {
  // A writer that failed has said so; the wizard still moves on. A text that could not be
  // converted keeps the page.
  if (Txtto92g(context_, SaveOptions(), view_, convert_file_, convert_to_, comment) != ConvertResult::Failed) {
    ClickNextButton();
  }
}

SendJobSettings Wizard::SendSettings() const {
  SendJobSettings settings;
  settings.autocollect_libraries = options_.autocollect_libraries;
  settings.fargo1_library_dir = options_.fargo1_library_dir;
  settings.fargo2_library_dir = options_.fargo2_library_dir;
  settings.temp_folder = options_.own_folder;
  settings.save = SaveOptions();
  return settings;
}

FileSaveSettings Wizard::SaveOptions() const { return FileSaveSettings{options_.store_folders, options_.temp}; }

fs::path Wizard::CurrentFolder() const { return fs::path(options_.history[0]); }

fs::path Wizard::SaveFolder() const { return last_save_folder_.empty() ? CurrentFolder() : last_save_folder_; }

void Wizard::RememberSaveFolder(const fs::path& saved_file) {
  if (saved_file.has_parent_path()) last_save_folder_ = saved_file.parent_path() / "";
}

}  // namespace vantora
