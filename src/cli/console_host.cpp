#include "cli/console_host.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <thread>

#include "cli/interrupt.h"

namespace vantora {

std::string HexEscape(unsigned char byte) {
  char code[8];
  std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(byte));
  return code;
}

std::string ControlsEscaped(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7F ? HexEscape(byte) : std::string(1, c);
  }
  return shown;
}

std::string TerminalText(std::string text) {
  // Names from the calculator or from files may hold control bytes; written raw they could
  // move the cursor or retitle the terminal.
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      shown += '\n';
    } else if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) {
      shown += HexEscape(byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

std::uint32_t ConsoleHost::TickCount() {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void ConsoleHost::Sleep(std::uint32_t milliseconds) {
  // In slices, so that an interrupt does not wait for a long pause to end.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    ProcessMessages();
    if (abort_requested_ != nullptr && *abort_requested_) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        until - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
  }
}

void ConsoleHost::ProcessMessages() {
  if (abort_requested_ != nullptr && InterruptWatch::Signal() != 0) *abort_requested_ = true;
}

MsgAnswer ConsoleHost::MessageBox(const std::string& text, MsgIcon /*icon*/, MsgButtons buttons) {
  if (terminal_) messages_ << "\r\033[K";
  messages_ << TerminalText(text) << '\n';
  return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::No;
}

}  // namespace vantora
