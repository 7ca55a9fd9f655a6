#pragma once

#include <cstdint>
#include <string>

#include "files/file_writer_view.h"

namespace vantora {

// The progress bars the transfers drive.
enum class ProgressBar {
  Variable,    // varBar: the current variable
  Total,       // totBar: the whole receive job
  Save,        // SaveBar: writing a file on the save page
  SaveBackup,  // SaveBackupBar: writing a file on the backup save page
};

// The labels the transfers write.
enum class TransferLabel {
  JobTitle,         // Label18: "Variables to get" / "Thing to get"
  TransferState,    // trLabel
  SaveStatus,       // SaveStatus on the save page
  SaveBackupStatus  // Label33 on the backup save page
};

// One row of a list with the columns "Name", "Type", "Size"; the type code is the row's data.
struct VariableRow {
  std::string name;
  std::string type_name;
  std::string size;
  std::uint8_t type = 0;
  // As the Flash models list it: 0 none, 1 locked, 3 archived.
  std::uint8_t attribute = 0;
  friend bool operator==(const VariableRow&, const VariableRow&) = default;
};

// What a transfer shows to the person and asks of them: the main window implements it,
// tests record it and answer from a script. Busy state, status line, report, the step onwards
// and the comment question are the file writers' too.
class TransferView : public FileWriterView {
 public:
  virtual void SetProgressMax(ProgressBar bar, std::int64_t maximum) = 0;
  virtual void SetProgressPosition(ProgressBar bar, std::int64_t position) = 0;
  virtual void SetLabel(TransferLabel label, const std::string& caption) = 0;

  // The directory list of the receive page (ListView1).
  virtual void ClearDirectoryList() = 0;
  virtual void AddDirectoryRow(const VariableRow& row) = 0;
  // The list of received variables on the save page (ListView2).
  virtual void ClearReceivedList() = 0;
  virtual void AddReceivedRow(const VariableRow& row) = 0;
  // The job list on the transfer page (varList): one line per item of the running job.
  virtual void ClearJobList() = 0;
  virtual void AddJobLine(const std::string& line) = 0;
  // Selects line `index` (from 0) of the job list.
  virtual void SelectJobLine(std::size_t index) = 0;

  // The file writers' save status and bar are those of both save pages.
  void SetSaveStatus(const std::string& caption) override {
    SetLabel(TransferLabel::SaveStatus, caption);
    SetLabel(TransferLabel::SaveBackupStatus, caption);
  }
  void SetSaveMax(std::int64_t maximum) override {
    SetProgressMax(ProgressBar::Save, maximum);
    SetProgressMax(ProgressBar::SaveBackup, maximum);
  }
  void SetSavePosition(std::int64_t position) override {
    SetProgressPosition(ProgressBar::Save, position);
    SetProgressPosition(ProgressBar::SaveBackup, position);
  }
};

}  // namespace vantora
