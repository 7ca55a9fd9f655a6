#pragma once

#include <string>

namespace vantora {

// What a transfer shows to the person: the main window implements it, tests record it.
// Later exchanges add progress bars, list rows and questions here.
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
};

}  // namespace vantora
