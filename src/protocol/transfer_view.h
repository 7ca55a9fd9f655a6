#pragma once

#include <cstdint>
#include <string>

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
  friend bool operator==(const VariableRow&, const VariableRow&) = default;
};

// What a transfer shows to the person and asks of them: the main window implements it,
// tests record it and answer from a script.
class TransferView {
 public:
  virtual ~TransferView() = default;

  // Busy state: Next, Previous and Settings disabled, hourglass, exit button reads "&Abort!".
  virtual void SetTransferMode(bool on) = 0;
  // The status label's caption and hint.
  virtual void SetStatusText(const std::string& text) = 0;
  // One outcome line of the finish report.
  virtual void AddReportLine(const std::string& line) = 0;
  // Moves the wizard on after a successful operation.
  virtual void ClickNextButton() = 0;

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

  // The comment dialog: headline and the edit field's first text; returns the text
  // entered, or an empty text when it was not confirmed with OK.
  virtual std::string AskComment(const std::string& headline, const std::string& initial_text) = 0;
};

}  // namespace vantora
