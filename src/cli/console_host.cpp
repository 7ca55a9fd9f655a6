/*
 * Gives the link a clock, a pause and message output without a window. Sleep polls
 * ProcessMessages, which copies a noted signal into the flag given to WatchInterrupts; without a
 * flag the pause runs its full length.
 */
#include "cli/console_host.h"

#include <algorithm>
#include <ostream>
#include <thread>

#include "cli/escaped_text.h"
#include "cli/interrupt.h"
#include "cli/plain_messages.h"

namespace vantora {

std::uint32_t ConsoleHost::TickCount() {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  // Wraps to 0 after 2^32 ms, about 49.7 days from construction.
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void ConsoleHost::Sleep(std::uint32_t milliseconds) {
  // In slices, so that an interrupt does not wait for a long pause to end.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    ProcessMessages();
    if (abort_requested_ != nullptr && *abort_requested_) return;
    // A 120 ms pause sleeps about 50, 50 and 20 ms.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        until - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
  }
}

void ConsoleHost::ProcessMessages() {
  if (abort_requested_ != nullptr && InterruptWatch::Signal() != 0) *abort_requested_ = true;
}

MsgAnswer ConsoleHost::MessageBox(const std::string& text, MsgIcon /*icon*/, MsgButtons buttons) {
  // Clears an unfinished progress line, which would otherwise run into the message.
  if (terminal_) messages_ << "\r\033[K";
  messages_ << TerminalText(PlainMessage(text)) << '\n';
  return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::No;
}

}  // namespace vantora
