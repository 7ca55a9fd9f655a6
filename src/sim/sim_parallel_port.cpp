#include "sim/sim_parallel_port.h"

#include <algorithm>

#include "sim/step_budget.h"

namespace vantora::sim {

namespace {
constexpr std::uint8_t kStatusLineA = 0x20;
constexpr std::uint8_t kStatusLineB = 0x10;
constexpr int kResyncTimeouts = 5;
// Reads of the status register after the answer line came up that show the PC has seen it: one
// read may have begun before, and the PC compares two reads (a third when they differ).
constexpr std::uint64_t kLooksToSeeARelease = 3;
}  // namespace

SimParallelPort::SimParallelPort(std::uint16_t base) : base_(base) {}

std::uint8_t SimParallelPort::PcPulls() const {
  const std::uint8_t data = data_.load();
  std::uint8_t pulls = 0;
  if ((data & 1) == 0) pulls |= kDriveA;
  if ((data & 2) == 0) pulls |= kDriveB;
  return pulls;
}

void SimParallelPort::PortOut(std::uint16_t address, std::uint8_t value) {
  if (address != base_) return;
  data_.store(value);
  if ((value & 3) == 3) releases_.fetch_add(1);
  // Taking the lock orders the store before a waiter's check and its sleep.
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

std::uint8_t SimParallelPort::PortIn(std::uint16_t address) {
  if (address != base_ + 1) return 0xFF;
  const std::uint8_t pc = PcPulls();
  const std::uint8_t calc = calc_pulls_.load();
  std::uint8_t status = 0xFF;
  if ((pc & kDriveA) != 0 || (calc & (kDriveA | kHoldA)) != 0) status &= ~kStatusLineA & 0xFF;
  if ((pc & kDriveB) != 0 || (calc & (kDriveB | kHoldB)) != 0) status &= ~kStatusLineB & 0xFF;
  looks_.fetch_add(1);
  if (looks_wanted_.load()) {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }
  return status;
}

void SimParallelPort::HoldLine(Line line, bool held) {
  const std::uint8_t bit = line == Line::A ? kHoldA : kHoldB;
  if (held) {
    calc_pulls_.fetch_or(bit);
  } else {
    calc_pulls_.fetch_and(static_cast<std::uint8_t>(~bit));
  }
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

void SimParallelPort::Drive(std::uint8_t lines) {
  constexpr std::uint8_t drive = kDriveA | kDriveB;
  std::uint8_t current = calc_pulls_.load();
  while (!calc_pulls_.compare_exchange_weak(
      current, static_cast<std::uint8_t>((current & ~drive) | lines))) {
  }
}

template <typename Condition>
bool SimParallelPort::WaitFor(Clock::duration budget, Condition condition) {
  const auto done = [&] { return stop_.load() || condition(); };
  std::unique_lock lock(mutex_);
  StepBudget left(budget);
  while (!done() && !left.Spent()) {
    changed_.wait_for(lock, left.Step(), done);
    left.Count();
  }
  return !stop_.load() && condition();
}

bool SimParallelPort::WaitForPcPull(std::uint8_t lines) {
  return WaitFor(handshake_timeout_.load(), [&] { return (PcPulls() & lines) != 0; });
}

bool SimParallelPort::WaitForPcRelease(std::uint8_t lines, std::uint64_t releases_before) {
  // The PC may let go and pull again before this thread looks: a release written since
  // counts even if the line is down again by now.
  return WaitFor(handshake_timeout_.load(), [&] {
    return (PcPulls() & lines) == 0 || releases_.load() != releases_before;
  });
}

void SimParallelPort::Resynchronise(std::uint64_t releases_before) {
  Drive(0);
  if (stop_.load()) return;
  broken_bytes_.fetch_add(1);
  // The PC lets go when its own byte timeout runs out, which may be later than ours:
  // wait well past it.
  WaitFor(kResyncTimeouts * handshake_timeout_.load(),
          [&] { return PcPulls() == 0 || releases_.load() != releases_before; });
}

bool SimParallelPort::AwaitTurnaround() {
  if (!turnaround_pending_) return !stop_.load();
  turnaround_pending_ = false;
  const auto busy_until = last_answer_released_ + turnaround_.load();
  {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, busy_until, [&] { return stop_.load(); });
  }
  // The PC ends its byte by watching our answer line come back up, however late it gets to
  // look: pulling that line again for a reply before then would hide the release from it.
  // A PC that has gone meanwhile is not waited for past the handshake's time-out.
  looks_wanted_.store(true);
  WaitFor(handshake_timeout_.load(), [&] { return looks_.load() - looks_at_release_ >= kLooksToSeeARelease; });
  looks_wanted_.store(false);
  return !stop_.load();
}

std::optional<std::uint8_t> SimParallelPort::ReceiveByte(std::chrono::milliseconds timeout) {
  if (!WaitFor(timeout, [&] { return PcPulls() != 0; })) return std::nullopt;
  std::uint8_t value = 0;
  std::uint64_t releases_before = 0;
  const int unanswered = unanswered_bit_.load();
  for (int bit = 0; bit < 8; ++bit) {
    if (bit > 0 && !WaitForPcPull(kDriveA | kDriveB)) break;
    // Count releases only from the pull on: the PC cannot let go of this bit before we
    // answer it, and a release from before (ReleaseLines, the last bit) must not count.
    releases_before = releases_.load();
    // Line A alone is a 1; line B (or, oddly, both) a 0, as the PC reads it too.
    const bool one = PcPulls() == kDriveA;
    if (bit == unanswered) break;  // the PC gives up on this bit; start over
    Drive(one ? kDriveB : kDriveA);
    if (!WaitForPcRelease(one ? kDriveA : kDriveB, releases_before)) break;
    Drive(0);
    if (one) value = static_cast<std::uint8_t>(value | (1u << bit));
    if (bit == 7) {
      turnaround_pending_ = true;
      last_answer_released_ = Clock::now();
      looks_at_release_ = looks_.load();
      return value;
    }
  }
  Resynchronise(releases_before);
  return std::nullopt;
}

bool SimParallelPort::SendBits(std::uint8_t byte, int bit_count) {
  if (!AwaitTurnaround()) return false;
  const int bits = std::clamp(bit_count, 0, 8);
  for (int bit = 0; bit < bits; ++bit) {
    const bool idle = WaitFor(handshake_timeout_.load(), [&] {
      return PcPulls() == 0 && (calc_pulls_.load() & (kHoldA | kHoldB)) == 0;
    });
    if (!idle) return false;
    const bool one = ((byte >> bit) & 1) != 0;
    const std::uint8_t answer = one ? kDriveB : kDriveA;
    const std::uint64_t releases_before = releases_.load();
    Drive(one ? kDriveA : kDriveB);
    const bool answered = WaitForPcPull(answer);
    Drive(0);
    if (!answered || !WaitForPcRelease(answer, releases_before)) return false;
  }
  return bits == 8;
}

bool SimParallelPort::SendByte(std::uint8_t byte) { return SendBits(byte, 8); }

void SimParallelPort::RequestStop() {
  stop_.store(true);
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

void SimParallelPort::ResetStop() { stop_.store(false); }

}  // namespace vantora::sim
