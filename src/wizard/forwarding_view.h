/*
 * Passes what a running transfer reports on to the wizard's window and keeps part of it in the
 * wizard on the way. Directory rows and job lines enter the wizard's lists before they reach the
 * view, and clearing empties both sides, so the lists follow what the window was told to show. A
 * change of transfer mode goes to the wizard's OnTransferMode rather than straight to the view.
 */
#pragma once

#include <string>

#include "protocol/transfer_view.h"
#include "wizard/wizard.h"

namespace vantora {

// The transfer view the operations get: everything goes to the window, but the wizard keeps
// what it needs later (directory rows, job lines, transfer mode).
class Wizard::ForwardingView final : public TransferView {
 public:
  // Both members are references, so the wizard and its view must outlive this object.
  explicit ForwardingView(Wizard& wizard) : wizard_(wizard), view_(wizard.view_) {}

  void SetTransferMode(bool on) override { wizard_.OnTransferMode(on); }
  void SetStatusText(const std::string& text) override { view_.SetStatusText(text); }
  void AddReportLine(const std::string& line) override { view_.AddReportLine(line); }
  void SetProgressMax(ProgressBar bar, std::int64_t maximum) override { view_.SetProgressMax(bar, maximum); }
  void SetProgressPosition(ProgressBar bar, std::int64_t position) override {
    view_.SetProgressPosition(bar, position);
  }
  void SetLabel(TransferLabel label, const std::string& caption) override { view_.SetLabel(label, caption); }
  void ClearDirectoryList() override {
    // Clearing only the view would mix old rows with those of the next listing.
    wizard_.directory_rows_.clear();
    view_.ClearDirectoryList();
  }
  void AddDirectoryRow(const VariableRow& row) override {
    wizard_.directory_rows_.push_back(row);
    view_.AddDirectoryRow(row);
  }
  void ClearReceivedList() override { view_.ClearReceivedList(); }
  void AddReceivedRow(const VariableRow& row) override { view_.AddReceivedRow(row); }
  void ClearJobList() override {
    wizard_.job_lines_.clear();
    view_.ClearJobList();
  }
  void AddJobLine(const std::string& line) override {
    wizard_.job_lines_.push_back(line);
    view_.AddJobLine(line);
  }
  void SelectJobLine(std::size_t index) override { view_.SelectJobLine(index); }
  std::string AskComment(const std::string& headline, const std::string& initial_text) override {
    return view_.AskComment(headline, initial_text);
  }

 private:
  Wizard& wizard_;
  WizardView& view_;
};

}  // namespace vantora
