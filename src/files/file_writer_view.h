#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace vantora {

class HostServices;

inline constexpr const char* kIdleStatus = "(none)";

// What the file writers show and ask while they write: busy state, the status line, the
// finish report, the comment question, the step onwards, and the save pages' status and bar.
// The transfer view is one; a writer needs no link.
class FileWriterView {
 public:
  virtual ~FileWriterView() = default;

  // Busy state: Next, Previous and Settings disabled, hourglass, exit button reads "&Abort!".
  virtual void SetTransferMode(bool on) = 0;
  // The status label's caption and hint.
  virtual void SetStatusText(const std::string& text) = 0;
  // One outcome line of the finish report.
  virtual void AddReportLine(const std::string& line) = 0;
  // The comment dialog: headline and the edit field's first text; returns the text
  // entered, or an empty text when it was not confirmed with OK.
  virtual std::string AskComment(const std::string& headline, const std::string& initial_text) = 0;

  // The save page and the backup save page show the same status and bar.
  virtual void SetSaveStatus(const std::string& caption) = 0;
  virtual void SetSaveMax(std::int64_t maximum) = 0;
  virtual void SetSavePosition(std::int64_t position) = 0;
};

// What a file writer works with.
struct FileWriterContext {
  FileWriterView& view;
  HostServices& host;
};

// Shows the text in the status line and lets the user interface run once.
void ShowStatus(const FileWriterContext& context, const std::string& text);

// "Some error occured while <activity>!" with the class and the message.
std::string ErrorReportText(const std::string& activity, const std::exception& error);
void ShowErrorReport(HostServices& host, const std::string& activity, const std::exception& error);

// Busy for a scope: on at the start, off at Leave() or at the end, on every path. An error
// while leaving at the end is dropped, so that it never hides the error that ended the work.
class BusyScope {
 public:
  explicit BusyScope(std::function<void(bool)> set_busy);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

  void Leave();

 private:
  std::function<void(bool)> set_busy_;
  bool on_ = true;
};

}  // namespace vantora
