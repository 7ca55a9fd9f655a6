#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/host_services.h"
#include "link/indicator.h"

namespace vantora::test {

// A host for tests: real clock, recorded message boxes answered from a script,
// and a hook that runs on every pump (to press Abort, for instance).
class ScriptedHost : public HostServices {
 public:
  struct Message {
    std::string text;
    MsgIcon icon;
    MsgButtons buttons;
  };

  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t milliseconds) override;
  void ProcessMessages() override;
  MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override;

  // Answers for Yes/No boxes, in order; No when the script runs out.
  std::deque<MsgAnswer> answers;
  std::vector<Message> messages;
  std::vector<std::uint32_t> sleeps;
  std::function<void()> on_pump;
  int pumps = 0;
  // When false, Sleep records but does not wait.
  bool real_sleep = true;
  // When not 0, the clock is virtual and each TickCount call advances it by this much.
  std::uint32_t tick_step = 0;

 private:
  std::uint32_t virtual_ticks_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class RecordingIndicator : public Indicator {
 public:
  void SetBrushColor(RgbColor color) override { colors.push_back(color); }
  std::vector<RgbColor> colors;
};

}  // namespace vantora::test
