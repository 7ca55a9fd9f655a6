/*
 * Plays a calculator that either echoes what the PC sends or streams a made-up ROM, all on one
 * serving thread. Serve takes the wanted mode and the queued bytes under the lock, sends the
 * queued bytes first, then either streams until the dump is stopped or waits a short slice for one
 * byte. The other calls share flags, queues and counters with it under mutex_, which is released
 * while a byte is on the link. StopRomdump and the destructor also stop the link, because a send
 * may be waiting inside it.
 */
#include "sim/terminal_calculator.h"

namespace vantora::sim {

namespace {
using Clock = std::chrono::steady_clock;
// 1,000,000,000 / 960 gives 1,041,666 ns, a little over a millisecond for each byte.
constexpr auto kByteTime = std::chrono::nanoseconds(1'000'000'000 / TerminalCalculator::kRomdumpBytesPerSecond);
// Bytes queued by SendBytes and a started dump do not interrupt this wait; they are picked up once
// the slice ends.
constexpr auto kReceiveSlice = std::chrono::milliseconds(50);
}  // namespace

TerminalCalculator::TerminalCalculator(CalcLink& link) : link_(link) {
  thread_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
}

TerminalCalculator::~TerminalCalculator() {
  thread_.request_stop();
  {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }
  link_.RequestStop();
  if (thread_.joinable()) thread_.join();
}

std::uint8_t TerminalCalculator::RomByte(std::uint64_t index) {
  // Not a real ROM: a fixed, varied sequence so that a lost or repeated byte shows.
  std::uint64_t x = index * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  return static_cast<std::uint8_t>(x >> 24);
}

void TerminalCalculator::SetEcho(bool on) {
  std::lock_guard lock(mutex_);
  echo_ = on;
}

void TerminalCalculator::StartRomdump() {
  std::lock_guard lock(mutex_);
  romdump_ = true;
  changed_.notify_all();
}

void TerminalCalculator::StopRomdump() {
  std::unique_lock lock(mutex_);
  romdump_ = false;
  changed_.notify_all();
  if (!streaming_) return;
  // Wake a send that waits for room on the line, then wait for the stream to end.
  link_.RequestStop();
  changed_.wait(lock, [this] { return !streaming_; });
  // Reset only after the stream has ended: earlier, the interrupted send could carry on and put
  // one more byte on the line.
  link_.ResetStop();
}

bool TerminalCalculator::RomdumpRunning() const {
  std::lock_guard lock(mutex_);
  return romdump_;
}

void TerminalCalculator::SendBytes(std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
}

std::uint64_t TerminalCalculator::RomdumpBytesSent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::uint64_t TerminalCalculator::BytesSent() const {
  std::lock_guard lock(mutex_);
  return sent_total_;
}

std::vector<std::uint8_t> TerminalCalculator::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool TerminalCalculator::WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

void TerminalCalculator::Send(std::uint8_t byte) {
  if (!link_.SendByte(byte)) return;
  std::lock_guard lock(mutex_);
  ++sent_total_;
}

void TerminalCalculator::Serve(std::stop_token stop) {
  while (!stop.stop_requested()) {
    bool romdump = false;
    std::vector<std::uint8_t> outgoing;
    {
      std::lock_guard lock(mutex_);
      romdump = romdump_;
      // Set under the same lock that reads romdump_, so StopRomdump cannot miss a stream that is
      // about to begin.
      streaming_ = romdump;
      outgoing.swap(outgoing_);
    }
    for (const std::uint8_t byte : outgoing) Send(byte);
    if (romdump) {
      Stream(stop);
      continue;
    }
    const auto byte = link_.ReceiveByte(kReceiveSlice);
    if (!byte) continue;
    bool echo = false;
    {
      std::lock_guard lock(mutex_);
      received_.push_back(*byte);
      echo = echo_;
      changed_.notify_all();
    }
    if (echo) Send(*byte);
  }
}

void TerminalCalculator::Stream(std::stop_token stop) {
  auto next = Clock::now();
  std::unique_lock lock(mutex_);
  while (romdump_ && !stop.stop_requested()) {
    // Sleep until the line has carried the previous byte; a stop wakes us.
    if (changed_.wait_until(lock, next, [&] { return !romdump_ || stop.stop_requested(); })) break;
    const std::uint8_t byte = RomByte(sent_);
    lock.unlock();
    const bool taken = link_.SendByte(byte);
    lock.lock();
    if (taken) ++sent_total_;
    if (taken) {
      // Only a byte the line took moves the position on; a refused one is worked out again from
      // the same index and retried.
      ++sent_;
      next += kByteTime;
    }
    // A line that stalled or fell behind does not catch up in a burst.
    const auto now = Clock::now();
    // A byte due at 10 ms that gets through at 13 ms moves next to 11.04 ms; that is more than one
    // byte time behind, so the pace restarts at 13 ms.
    if (!taken || next + kByteTime < now) next = now;
  }
  streaming_ = false;
  changed_.notify_all();
}

}  // namespace vantora::sim
