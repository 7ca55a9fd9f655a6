#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_info.h"
#include "files/save_as_92g.h"
#include "files/text_conversion.h"
#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/backup_receive.h"
#include "protocol/calc_model.h"
#include "protocol/directory_listing.h"
#include "protocol/group_backup.h"
#include "protocol/packet.h"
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
    case tkOsUpgrade:
      if (step == 1) {
        ListFilesClick();
        view_.LayoutInfoPanel();
      }
      if (step == 2) kind_ == tkOsUpgrade ? UpgradeOperatingSystem() : SendSelectedFiles();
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

void Wizard::UpdateDirectoryClick() {
  const WorkScope working(*this);
  FetchDirectory();
}

void Wizard::ReceiveSelected() {
  forwarding_->ClearJobList();
  std::vector<VariableRow> job;
  std::vector<VariableRow> applications;
  for (std::size_t index : view_.SelectedDirectoryRows()) {
    if (index >= directory_rows_.size()) continue;
    const VariableRow& row = directory_rows_[index];
    (row.type == kTypeApplication ? applications : job).push_back(row);
    forwarding_->AddJobLine(row.name);
  }
  // Applications are no variables: each goes into its own Flash file, saved as it arrives.
  bool all = true;
  if (!job.empty() || applications.empty()) all = ReceiveAll(context_, options_.temp, job).All();
  if (!applications.empty()) all = ReceiveApplications(applications) && all;
  if (all) ClickNextButton();
}

void Wizard::ReceiveMemoryBackup() {
  forwarding_->ClearJobList();
  if (ModelOf(link_).flash) {
    // The listing of the step before names what the backup holds.
    const std::vector<VariableRow> job = GroupBackupRows(directory_rows_);
    if (job.empty()) {
      host_.MessageBox(kNothingToBackUp, MsgIcon::Information, MsgButtons::Ok);
      return;
    }
    for (const VariableRow& row : job) forwarding_->AddJobLine(row.name);
    if (ReceiveAll(context_, options_.temp, job)) ClickNextButton();
    return;
  }
  forwarding_->AddJobLine("memory-backup");
  if (ReceiveBackup(context_, options_.temp)) ClickNextButton();
}

void Wizard::SaveBackupStep() {
  for (;;) {
    const FileSaveSettings save = SaveOptions();
    const auto file = view_.AskSaveFileName(BackupSaveDialogSetup(SaveFolder(), save.family));
    if (file) {
      RememberSaveFolder(*file);
      const std::string comment = AskComment(*forwarding_, *file, std::time(nullptr));
      SaveAs92g(context_, save, *file, !ModelOf(link_).flash, comment, true);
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

std::vector<std::string> Wizard::SelectedFileNames() {
  std::vector<std::string> selected;
  for (std::size_t index : view_.SelectedFileRows()) {
    if (index < file_rows_.size() && !file_rows_[index].Placeholder) selected.push_back(file_rows_[index].DiskName);
  }
  return selected;
}

void Wizard::SendSelectedFiles() {
  forwarding_->ClearJobList();
  AskingRomVersionQuestion rom_question(host_);
  SendJobSettings settings = SendSettings();
  settings.rom_version_question = &rom_question;
  // A file the calculator refused in part keeps the finish page from coming up by itself.
  if (command_line_.mode) {
    if (RestoredInstead(command_line_.file)) return;
    if (SendFileList(context_, settings, view_, {command_line_.file})) ClickNextButton();
    return;
  }
  const std::vector<std::string> selected = SelectedFileNames();
  if (selected.size() == 1 && RestoredInstead(CurrentFolder() / selected[0])) return;
  if (SendFiles(context_, settings, view_, CurrentFolder().string(), selected)) ClickNextButton();
}

bool Wizard::RestoredInstead(const fs::path& file) {
  VariableFileType info;
  info.FileName = file;
  try {
    if (!ReadFileInfo(info) || info.Kind != fkGroup) return false;
    // A model still to be found is found now; a calculator that does not answer is met by the send.
    if (link_.FirstReadyCheck) link_.CheckReady();
  } catch (const std::exception&) {
    return false;
  }
  const CalcModel& model = ModelOf(link_);
  if (!model.flash) return false;
  const std::string name(model.name);
  const std::string question = "Restore the " + name + " from \"" + file.filename().string() +
                               "\"?\r\rYes: everything on the calculator is erased first, then the file is sent, "
                               "as a backup is restored.\rNo: the file is sent as it is, beside what the calculator "
                               "holds.";
  if (host_.MessageBox(question, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes) return false;
  forwarding_->ClearJobList();
  if (!SaveBeforeErasing(model)) {
    forwarding_->AddReportLine("Nothing was erased or restored.");
    return true;
  }
  AskingRomVersionQuestion rom_question(host_);
  SendJobSettings settings = SendSettings();
  settings.rom_version_question = &rom_question;
  if (RestoreGroupBackup(context_, settings, view_, file)) ClickNextButton();
  return true;
}

// Offers to keep what the calculator holds; false when it should not be erased after all
// (the save was cancelled or failed).
bool Wizard::SaveBeforeErasing(const CalcModel& model) {
  const std::string name(model.name);
  if (host_.MessageBox("Save what the " + name + " holds now before it is erased?", MsgIcon::Question,
                       MsgButtons::YesNo) != MsgAnswer::Yes) {
    return true;
  }
  const FileSaveSettings save = SaveOptions();
  const auto target = view_.AskSaveFileName(BackupSaveDialogSetup(SaveFolder(), save.family));
  if (!target) return false;
  RememberSaveFolder(*target);
  if (!FetchDirectoryList(context_)) return false;
  const std::vector<VariableRow> job = GroupBackupRows(directory_rows_);
  // An empty calculator has nothing to lose.
  if (job.empty()) return true;
  for (const VariableRow& row : job) forwarding_->AddJobLine(row.name);
  if (!ReceiveAll(context_, options_.temp, job)) return false;
  const std::string comment = AskComment(*forwarding_, *target, std::time(nullptr));
  return SaveAs92g(context_, save, *target, false, comment, true);
}

void Wizard::ConvertStep() {
  if (convert_to_.empty()) {
    // The text becomes a text file of the calculator's family.
    const FileFamily family = SaveOptions().family;
    const std::string extension = SingleFileExtension(kTextType, family).value_or("92t");
    SaveDialogSetup setup;
    setup.default_extension = extension;
    setup.file_name = "*." + extension;
    setup.filter = FamilyTag(family) + "-Textfiles|*." + extension;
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
  // converted, or whose characters the person would not have replaced, keeps the page.
  // The variable takes the name the person chose for the file.
  const ConvertResult result =
      Txtto92g(context_, SaveOptions(), view_, convert_file_, convert_to_, comment, {}, TextNameFrom::Dest);
  if (result == ConvertResult::Written || result == ConvertResult::NotSaved) ClickNextButton();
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

bool Wizard::ImageBackup() const { return backup_radio_ && !ModelOf(link_).flash; }

// Files are written as the calculator's family writes them: the model set, or the one last found.
FileSaveSettings Wizard::SaveOptions() const {
  return FileSaveSettings{options_.store_folders, options_.temp, ModelOf(link_).file_family};
}

fs::path Wizard::CurrentFolder() const { return fs::path(options_.history[0]); }

fs::path Wizard::SaveFolder() const { return last_save_folder_.empty() ? CurrentFolder() : last_save_folder_; }

void Wizard::RememberSaveFolder(const fs::path& saved_file) {
  if (saved_file.has_parent_path()) last_save_folder_ = saved_file.parent_path() / "";
}

}  // namespace vantora
