/*
 * Handles the wizard's page buttons and its file list: grabbing a screenshot, saving received
 * data, listing a folder and picking files in it. Picking or choosing a folder puts it into the
 * history and then lists again through ListFilesClick. The row numbers that come from the view are
 * indexes into file_rows_, so each change of those rows is followed by showing them again.
 */
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "files/info_panel.h"
#include "files/save_as_92g.h"
#include "link/tti92.h"
#include "protocol/exceptions.h"
#include "protocol/screenshot_receive.h"
#include "wizard/forwarding_view.h"
#include "wizard/wizard.h"

namespace vantora {

namespace fs = std::filesystem;

void Wizard::GrabClick() {
  const WorkScope working(*this);
  ReceiveScreenshot(context_, scr_shot_);
  view_.ShowScreenImage(ScreenImage::Grab, scr_shot_);
  // The wizard moves on after an error too, when it advances by itself.
  ClickNextButton();
}

// A cancelled dialog returns before anything is remembered and without moving on. The folder is
// remembered before the file is written, so it stays remembered even when the saving throws; the
// page then does not advance.
void Wizard::SaveReceivedClick() {
  const WorkScope working(*this);
  SaveDialogSetup setup = ReceivedSaveDialogSetup(options_.temp, link_.TypeNames, SaveOptions().family);
  setup.initial_folder = SaveFolder().string();
  const auto file = view_.AskSaveFileName(setup);
  if (!file) return;
  RememberSaveFolder(*file);
  const std::string comment = AskComment(*forwarding_, *file, std::time(nullptr));
  SaveAs92g(context_, SaveOptions(), *file, ImageBackup(), comment, true);
  ClickNextButton();
}

void Wizard::ScreenshotCopied() {
  view_.AddReportLine("The screenshot was successfully copied into the clipboard.");
}

void Wizard::ScreenshotSaved(const std::string& file_name) {
  RememberSaveFolder(file_name);
  view_.AddReportLine("The screenshot was successfully saved into " + file_name + ".");
  ClickNextButton();
}

void Wizard::ListFilesClick() {
  link_.AbortRequested = false;
  view_.ShowFolderHistory(options_.history);
  try {
    file_rows_ = ListFiles(CurrentFolder(), options_.file_list, link_.TypeNames, options_.file_sort_column,
                           [this](const std::string& text) { ShowStatus(context_, text); });
  } catch (const std::exception&) {
    // The rows are emptied here and in the view before the error goes on, so that no row of the
    // folder listed before can be picked under the new one. The cause's own text is dropped.
    ShowStatus(context_, kIdleStatus);
    file_rows_.clear();
    view_.ShowFileList(file_rows_);
    throw ESoftwareError("Error while listing directory!");
  }
  view_.ShowFileList(file_rows_);
}

void Wizard::FileListClick() {
  const std::vector<std::size_t> selected = view_.SelectedFileRows();
  view_.HideViewers();
  // The vantora:: prefix is needed: inside the class the plain name would find this member
  // function instead of the free one.
  const InfoPanelData data = vantora::FileListClick(CurrentFolder(), file_rows_, selected, link_.TypeNames,
                                                    [this](const std::string& text) { ShowStatus(context_, text); });
  view_.ShowInfoPanel(data);
}

void Wizard::FileListColumnClick(int column) {
  vantora::FileListColumnClick(file_rows_, column, options_.file_sort_column);
  view_.ShowFileList(file_rows_);
}

// Only the first selected row counts. Row numbers are checked against the present rows: with three
// rows, number 3 gives nothing, as do an empty selection and a placeholder row.
std::optional<fs::path> Wizard::FileToView(const std::vector<std::size_t>& selected_rows) const {
  if (selected_rows.empty() || selected_rows.front() >= file_rows_.size()) return std::nullopt;
  const FileListRow& row = file_rows_[selected_rows.front()];
  if (row.Placeholder) return std::nullopt;
  fs::path file = fs::path(options_.history[0]) / row.DiskName;
  std::error_code error;
  // The error_code form makes a file that cannot be examined count as no file instead of throwing.
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  return file;
}

void Wizard::FolderHistoryPicked(std::size_t index) {
  // A number past the end is ignored, and the list on show stays as it is.
  if (index >= options_.history.size()) return;
  options_.history = HistoryWithPickedFirst(options_.history, index);
  host_.ProcessMessages();
  ListFilesClick();
}

void Wizard::FolderChosen(const std::string& folder) {
  options_.history = HistoryWithChosenFirst(options_.history, folder);
  host_.ProcessMessages();
  ListFilesClick();
}

void Wizard::WhatIsFargoClick() { view_.OpenUrl(InfoAddress() + "fargo.html"); }

}  // namespace vantora
