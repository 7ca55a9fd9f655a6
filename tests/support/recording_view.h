/*
 * Stores what a transfer shows in public containers, so a test can run the transfer and then
 * compare. Modes, statuses, report lines and job line selections pile up in call order, while
 * labels and progress keep the latest value per key. The directory, received and job lists follow
 * the display, so clearing one empties its record. Questions are logged before their answer is
 * taken from the front of a queue that the test fills beforehand.
 */
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "protocol/transfer_view.h"

namespace vantora::test {

// A transfer view that records everything shown and answers questions from a script.
// Base is TransferView or a view built on it.
template <class Base>
class RecordingViewOf : public Base {
 public:
  void SetTransferMode(bool on) override { modes.push_back(on); }
  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  void AddReportLine(const std::string& line) override { report.push_back(line); }

  void SetProgressMax(ProgressBar bar, std::int64_t maximum) override { progress_max[bar] = maximum; }
  void SetProgressPosition(ProgressBar bar, std::int64_t position) override {
    progress[bar] = position;
    // Counts repeats too: positions 10, 20, 20 leave 20 in progress and 3 here.
    ++progress_updates[bar];
  }
  void SetLabel(TransferLabel label, const std::string& caption) override { labels[label] = caption; }

  void ClearDirectoryList() override { directory.clear(); }
  void AddDirectoryRow(const VariableRow& row) override { directory.push_back(row); }
  void ClearReceivedList() override { received.clear(); }
  void AddReceivedRow(const VariableRow& row) override { received.push_back(row); }
  // Leaves selected_job_lines alone, so an index there may belong to a list that has since been
  // cleared.
  void ClearJobList() override { job_lines.clear(); }
  void AddJobLine(const std::string& line) override { job_lines.push_back(line); }
  void SelectJobLine(std::size_t index) override { selected_job_lines.push_back(index); }

  std::string AskComment(const std::string& headline, const std::string& initial_text) override {
    comment_questions.push_back({headline, initial_text});
    // With no answer scripted the comment is empty; the initial text is not handed back as a
    // default.
    if (comment_answers.empty()) return "";
    std::string answer = comment_answers.front();
    comment_answers.pop_front();
    return answer;
  }

  // Whether the view is busy now.
  bool InTransferMode() const { return !modes.empty() && modes.back(); }

  std::vector<bool> modes;
  std::vector<std::string> statuses;
  std::vector<std::string> report;
  std::map<ProgressBar, std::int64_t> progress_max;
  std::map<ProgressBar, std::int64_t> progress;
  std::map<ProgressBar, int> progress_updates;
  std::map<TransferLabel, std::string> labels;
  std::vector<VariableRow> directory;
  std::vector<VariableRow> received;
  std::vector<std::string> job_lines;
  std::vector<std::size_t> selected_job_lines;
  struct CommentQuestion {
    std::string headline;
    std::string initial_text;
  };
  std::vector<CommentQuestion> comment_questions;
  std::deque<std::string> comment_answers;
};

using RecordingView = RecordingViewOf<TransferView>;

}  // namespace vantora::test
