/*
 * Slows a polling loop down in steps measured from the object's construction: spinning, yielding,
 * then short and longer sleeps. Each wait needs a fresh object, because nothing resets the start
 * time.
 */
#include "link/wait_backoff.h"

#include <thread>

namespace vantora {

namespace {
constexpr auto kSpinPhase = std::chrono::microseconds(50);
constexpr auto kYieldPhase = std::chrono::microseconds(200);
constexpr auto kShortSleepPhase = std::chrono::milliseconds(20);
constexpr auto kShortSleep = std::chrono::microseconds(100);
constexpr auto kLongSleep = std::chrono::microseconds(500);
constexpr unsigned kSpinsPerClockRead = 64;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
}  // namespace

void WaitBackoff::Pause() {
  // Reading the clock costs more than a spin, so while spinning only look every few rounds.
  if (spinning_) {
    CpuRelax();
    // The first 63 calls return without reading the clock. Once 50 microseconds are seen to have
    // passed, spinning ends for good and every call reads it.
    if (++spins_ % kSpinsPerClockRead != 0) return;
  }
  const auto waited = std::chrono::steady_clock::now() - start_;
  if (waited < kSpinPhase) return;
  spinning_ = false;
  if (waited < kYieldPhase) {
    std::this_thread::yield();
  } else if (waited < kShortSleepPhase) {
    std::this_thread::sleep_for(kShortSleep);
  } else {
    std::this_thread::sleep_for(kLongSleep);
  }
}

}  // namespace vantora
