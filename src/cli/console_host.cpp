#include "cli/console_host.h"

#include <algorithm>
#include <ostream>
#include <thread>

namespace vantora {

std::string TerminalText(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

std::uint32_t ConsoleHost::TickCount() {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void ConsoleHost::Sleep(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

MsgAnswer ConsoleHost::MessageBox(const std::string& text, MsgIcon /*icon*/, MsgButtons buttons) {
  if (terminal_) messages_ << "\r\033[K";
  messages_ << TerminalText(text) << '\n';
  return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::No;
}

}  // namespace vantora
