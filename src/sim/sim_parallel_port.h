#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "link/port_io.h"
#include "sim/calc_link.h"

namespace vantora::sim {

enum class Line { A, B };

// The parallel cable: an in-process printer port whose two lines idle high and are
// open collector (a line reads 0 while either side pulls it). The PC drives it through
// PortIO from its own thread; the calculator through CalcLink.
// The calculator's time-outs (ReceiveByte's, the handshake's) are counted in its own steps
// (StepBudget), so that a loaded machine holding back both threads breaks no exchange.
class SimParallelPort final : public PortIO, public CalcLink {
 public:
  explicit SimParallelPort(std::uint16_t base = 0x378);

  // Data register at base: bit 0 drives line A, bit 1 line B (1 releases, 0 pulls).
  // Writes elsewhere are ignored.
  void PortOut(std::uint16_t address, std::uint8_t value) override;
  // Status register at base + 1: bit 5 is line A, bit 4 line B, every other bit reads 1.
  // Any other address reads 0xFF. Lock-free while the calculator waits for nothing the PC
  // reads, so the PC may poll it as fast as it likes.
  std::uint8_t PortIn(std::uint16_t address) override;

  std::optional<std::uint8_t> ReceiveByte(std::chrono::milliseconds timeout) override;
  bool SendByte(std::uint8_t byte) override;
  void RequestStop() override;
  void ResetStop() override;
  bool SendBits(std::uint8_t byte, int bit_count) override;
  void SetUnansweredBit(int bit) override { unanswered_bit_.store(bit); }
  std::uint64_t BrokenBytes() const override { return broken_bytes_.load(); }

  // The calculator keeps a line pulled, so the PC never sees the idle state.
  void HoldLine(Line line, bool held);
  // Last value the PC wrote to the data register.
  std::uint8_t DataRegister() const { return data_.load(); }
  std::uint16_t Base() const { return base_; }
  // How long the calculator waits for each step of the other side within a byte.
  void SetHandshakeTimeout(std::chrono::milliseconds timeout) { handshake_timeout_.store(timeout); }
  // Least time between answering the PC's last bit and pulling a line to send. A real
  // calculator is busy at least this long; the PC's look at the released answer line is
  // waited for besides.
  void SetTurnaround(std::chrono::microseconds turnaround) { turnaround_.store(turnaround); }

 private:
  using Clock = std::chrono::steady_clock;
  // Bits of calc_pulls_: the calculator's handshake drive and its held lines.
  static constexpr std::uint8_t kDriveA = 1;
  static constexpr std::uint8_t kDriveB = 2;
  static constexpr std::uint8_t kHoldA = 4;
  static constexpr std::uint8_t kHoldB = 8;

  // Which lines the PC pulls, as kDriveA/kDriveB bits.
  std::uint8_t PcPulls() const;
  void Drive(std::uint8_t lines);
  // Waits until the condition holds, the budget (counted in steps) is spent or a stop is
  // requested.
  template <typename Condition>
  bool WaitFor(Clock::duration budget, Condition condition);
  bool WaitForPcPull(std::uint8_t lines);
  bool WaitForPcRelease(std::uint8_t lines, std::uint64_t releases_before);
  // After a broken byte: let go and wait for the PC to let go too.
  void Resynchronise(std::uint64_t releases_before);
  // Before a reply: until the PC has seen the answer to its last bit released.
  bool AwaitTurnaround();

  const std::uint16_t base_;
  std::atomic<std::uint8_t> data_{0xFF};
  std::atomic<std::uint8_t> calc_pulls_{0};
  // Counts the PC's writes that release both lines.
  std::atomic<std::uint64_t> releases_{0};
  std::atomic<bool> stop_{false};
  std::atomic<int> unanswered_bit_{-1};
  std::atomic<std::uint64_t> broken_bytes_{0};
  std::atomic<std::chrono::milliseconds> handshake_timeout_{std::chrono::milliseconds(2000)};
  std::atomic<std::chrono::microseconds> turnaround_{std::chrono::milliseconds(5)};
  // Counts the PC's reads of the status register.
  std::atomic<std::uint64_t> looks_{0};
  // Set while the calculator waits on looks_: each read then wakes it.
  std::atomic<bool> looks_wanted_{false};
  // The last byte received, until the reply's first bit: when its answer was released, and
  // looks_ then. Calculator thread only.
  bool turnaround_pending_ = false;
  Clock::time_point last_answer_released_{};
  std::uint64_t looks_at_release_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace vantora::sim
