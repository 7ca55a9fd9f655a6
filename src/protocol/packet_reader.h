#pragma once

#include <cstdint>
#include <string>

#include "protocol/packet.h"

namespace vantora {

// Reads data bytes from the link while keeping the checksum that the calculator's
// packet should end with.
class ChecksumReader {
 public:
  explicit ChecksumReader(TTI92& link) : link_(link) {}
  std::uint8_t Byte();
  // Reads the two checksum bytes that end the packet and tells whether they match.
  bool ChecksumMatches();
  std::uint16_t Sum() const { return static_cast<std::uint16_t>(sum_ & 0xFFFF); }

 private:
  TTI92& link_;
  std::uint32_t sum_ = 0;
};

// Throws ECalculatorError "<what> arrived damaged (checksum mismatch). Transfer aborted."
[[noreturn]] void ThrowDamaged(const std::string& what);

}  // namespace vantora
