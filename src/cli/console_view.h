#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/transfer_view.h"

namespace vantora {

// The transfer view of the command line: collects the lists, passes the finish report
// to standard error and, on a terminal, shows progress there.
class ConsoleView final : public TransferView {
 public:
  // Without a comment, the comment question takes the text it offers.
  ConsoleView(std::ostream& messages, bool show_progress, std::optional<std::string> comment = std::nullopt)
      : messages_(messages), show_progress_(show_progress), comment_(std::move(comment)) {}
  ~ConsoleView() override;

  void SetTransferMode(bool) override {}
  void SetStatusText(const std::string& text) override;
  void AddReportLine(const std::string& line) override;
  void SetProgressMax(ProgressBar bar, std::int64_t maximum) override;
  void SetProgressPosition(ProgressBar bar, std::int64_t position) override;
  void SetLabel(TransferLabel, const std::string&) override {}
  void ClearDirectoryList() override { directory_.clear(); }
  void AddDirectoryRow(const VariableRow& row) override { directory_.push_back(row); }
  void ClearReceivedList() override {}
  void AddReceivedRow(const VariableRow&) override {}
  void ClearJobList() override {}
  void AddJobLine(const std::string&) override {}
  void SelectJobLine(std::size_t) override {}
  // The comment comes from the command line.
  std::string AskComment(const std::string&, const std::string& initial_text) override {
    return comment_.value_or(initial_text);
  }

  const std::vector<VariableRow>& Directory() const { return directory_; }
  // What the saved file holds, as its report line names it ("backup"); the writer's own line
  // speaks of received variables.
  void NameSavedFileAs(std::string what) { saved_what_ = std::move(what); }

 private:
  void EndProgressLine();

  std::ostream& messages_;
  bool show_progress_;
  std::optional<std::string> comment_;
  std::string saved_what_;
  std::vector<VariableRow> directory_;
  std::string status_;
  std::int64_t total_max_ = 0;
  std::int64_t save_max_ = 0;
  bool progress_line_open_ = false;
};

}  // namespace vantora
