#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal_view.h"

namespace vantora::test {

// Keeps the terminal area's text and every status text set, per panel.
class RecordingTerminalView : public TerminalView {
 public:
  void AppendText(std::string_view added) override { text += added; }
  void SetStatusText(int panel, const std::string& status) override { statuses[panel].push_back(status); }

  std::string text;
  std::map<int, std::vector<std::string>> statuses;
};

}  // namespace vantora::test
