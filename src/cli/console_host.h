#pragma once

#include <chrono>
#include <iosfwd>

#include "link/host_services.h"

namespace vantora {

// Host for the command line: real clock, nothing to pump, message boxes go to
// standard error (an error report as one plain line) and questions are answered No (nobody
// is there to answer).
class ConsoleHost final : public HostServices {
 public:
  // terminal: the stream is a terminal where a progress line may stand unfinished.
  explicit ConsoleHost(std::ostream& messages, bool terminal = false) : messages_(messages), terminal_(terminal) {}

  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t milliseconds) override;
  // Turns a noted SIGINT or SIGTERM into the link's abort request, as the window's Abort does.
  void ProcessMessages() override;
  void WatchInterrupts(bool* abort_requested) { abort_requested_ = abort_requested; }
  MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override;

 private:
  std::ostream& messages_;
  bool terminal_;
  bool* abort_requested_ = nullptr;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace vantora
