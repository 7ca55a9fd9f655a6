#pragma once

#include <chrono>
#include <thread>

namespace vantora::test {

// How long a test waits for something that must happen: a hang guard for a loaded machine,
// never a speed check.
inline constexpr std::chrono::milliseconds kHangGuard = std::chrono::seconds(60);

// Polls `done` until it holds or `limit` has passed: tests wait for the event, not for a time.
template <class Predicate>
bool Eventually(Predicate done, std::chrono::milliseconds limit = kHangGuard) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vantora::test
