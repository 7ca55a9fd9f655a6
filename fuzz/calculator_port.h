#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/port_io.h"

namespace vantora::fuzz {

// A printer port with a "calculator" on it whose every byte comes from a fixed stream.
// It runs inside the PC's own polling: each status read advances the calculator, so the
// link's bit handshake runs unchanged and deterministically, without a thread.
// It answers every bit the PC sends. Its own next byte starts once the PC has polled the
// idle lines for a while (a sending PC never polls that long between its bits); when the
// stream is used up the lines stay idle and the PC's time budget runs out.
class CalculatorPort final : public PortIO {
 public:
  CalculatorPort(std::span<const std::uint8_t> stream, std::uint16_t base) : stream_(stream), base_(base) {}

  void PortOut(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t PortIn(std::uint16_t address) override;

  std::size_t BytesSent() const { return position_; }
  std::size_t BitsReceived() const { return bits_received_; }

 private:
  static constexpr unsigned kIdleReadsBeforeByte = 8;
  static constexpr std::uint8_t kPullA = 1;
  static constexpr std::uint8_t kPullB = 2;

  std::uint8_t PcPulls() const;
  std::uint8_t Status() const;

  std::span<const std::uint8_t> stream_;
  std::uint16_t base_;
  std::uint8_t data_ = 3;
  std::size_t position_ = 0;
  unsigned idle_reads_ = 0;
  // The byte going out: which bit, and whether it is on the lines or answered.
  bool sending_ = false;
  int bit_ = 0;
  std::uint8_t calc_pulls_ = 0;
  bool answered_ = false;
  std::size_t bits_received_ = 0;
};

}  // namespace vantora::fuzz
