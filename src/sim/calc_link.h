#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vantora::sim {

using Bytes = std::vector<std::uint8_t>;

// Why the virtual calculator could not be set up or loaded; the message is meant for a person.
class SimError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Calculator-side byte transport.
class CalcLink {
 public:
  virtual ~CalcLink() = default;

  // Next byte from the PC; nullopt when none came within timeout, or after RequestStop.
  virtual std::optional<std::uint8_t> ReceiveByte(std::chrono::milliseconds timeout) = 0;
  // One byte to the PC; false when the PC did not take it or after RequestStop.
  virtual bool SendByte(std::uint8_t byte) = 0;
  // Wakes every wait; thread-safe.
  virtual void RequestStop() = 0;
  // Allows serving again.
  virtual void ResetStop() = 0;

  // Bit-level faults. Only a link that moves single bits can act on them; the others
  // ignore them.
  //
  // Sends the first bit_count bits of a byte (least significant first), then lets go of
  // the lines: a byte cut in the middle. Returns false, since the PC never got a whole
  // byte. A byte-wise link sends nothing.
  virtual bool SendBits(std::uint8_t /*byte*/, int /*bit_count*/) { return false; }
  // 0..7: while receiving, never answer this bit of a byte; -1 answers every bit.
  virtual void SetUnansweredBit(int /*bit*/) {}
  // Bytes that started but never completed; a packet in progress is lost with them.
  virtual std::uint64_t BrokenBytes() const { return 0; }
};

}  // namespace vantora::sim
