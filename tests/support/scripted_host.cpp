/*
 * Stands in for the host: time is real or counted, and sleeps, pumps and message boxes are logged.
 */
#include "support/scripted_host.h"

#include <thread>

namespace vantora::test {

std::uint32_t ScriptedHost::TickCount() {
  // Adds before it returns: a step of 10 gives 10, 20, 30. Sleep does not move this clock.
  if (tick_step != 0) return virtual_ticks_ += tick_step;
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void ScriptedHost::Sleep(std::uint32_t milliseconds) {
  sleeps.push_back(milliseconds);
  if (real_sleep) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ScriptedHost::ProcessMessages() {
  ++pumps;
  if (on_pump) on_pump();
}

MsgAnswer ScriptedHost::MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) {
  messages.push_back({text, icon, buttons});
  // A box with just an Ok button uses up no scripted answer.
  if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
  if (answers.empty()) return MsgAnswer::No;
  const MsgAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace vantora::test
