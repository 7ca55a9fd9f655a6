#pragma once

#include <chrono>
#include <iosfwd>

#include "link/host_services.h"

namespace vantora {

// Host for the command line: real clock, nothing to pump, message boxes go to
// standard error and questions are answered No (nobody is there to answer).
class ConsoleHost final : public HostServices {
 public:
  // terminal: the stream is a terminal where a progress line may stand unfinished.
  explicit ConsoleHost(std::ostream& messages, bool terminal = false) : messages_(messages), terminal_(terminal) {}

  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t milliseconds) override;
  void ProcessMessages() override {}
  MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override;

 private:
  std::ostream& messages_;
  bool terminal_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Message texts break lines with carriage returns; a terminal wants newlines.
std::string TerminalText(std::string text);

}  // namespace vantora
