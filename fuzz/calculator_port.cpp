#include "calculator_port.h"

namespace vantora::fuzz {

std::uint8_t CalculatorPort::PcPulls() const {
  std::uint8_t pulls = 0;
  if ((data_ & 1) == 0) pulls |= kPullA;
  if ((data_ & 2) == 0) pulls |= kPullB;
  return pulls;
}

std::uint8_t CalculatorPort::Status() const {
  std::uint8_t pulled = PcPulls() | calc_pulls_;
  if (!sending_) {
    // Answers the PC's bit: its pull of one line is met by a pull of the other.
    if (pulled == kPullA) pulled |= kPullB;
    else if (pulled == kPullB) pulled |= kPullA;
  }
  std::uint8_t status = 0xCF;
  if ((pulled & kPullA) == 0) status |= 0x20;
  if ((pulled & kPullB) == 0) status |= 0x10;
  return status;
}

void CalculatorPort::PortOut(std::uint16_t address, std::uint8_t value) {
  if (address != base_) return;
  const std::uint8_t before = PcPulls();
  data_ = value & 3;
  idle_reads_ = 0;
  if (!sending_ && before != 0 && PcPulls() == 0) ++bits_received_;
  if (sending_ && !answered_) {
    // A 1 (line A) is answered on line B, a 0 (line B) on line A; then the calculator lets go.
    const std::uint8_t answer = calc_pulls_ == kPullA ? kPullB : kPullA;
    if ((PcPulls() & answer) != 0) {
      calc_pulls_ = 0;
      answered_ = true;
    }
  }
}

std::uint8_t CalculatorPort::PortIn(std::uint16_t address) {
  if (address != static_cast<std::uint16_t>(base_ + 1)) return 0xFF;
  if (sending_) {
    if (answered_ && PcPulls() == 0) {
      answered_ = false;
      if (++bit_ == 8) {
        sending_ = false;
        ++position_;
      }
    }
    if (sending_ && !answered_ && calc_pulls_ == 0 && PcPulls() == 0) {
      const bool one = ((stream_[position_] >> bit_) & 1) != 0;
      calc_pulls_ = one ? kPullA : kPullB;
    }
  } else if (PcPulls() == 0 && position_ < stream_.size() && ++idle_reads_ >= kIdleReadsBeforeByte) {
    sending_ = true;
    bit_ = 0;
    answered_ = false;
    const bool one = (stream_[position_] & 1) != 0;
    calc_pulls_ = one ? kPullA : kPullB;
  }
  return Status();
}

}  // namespace vantora::fuzz
