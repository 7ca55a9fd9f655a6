#pragma once

#include <cstdint>

namespace vantora {

// Byte access to a printer port's registers: the data register at the base
// address and the status register at base + 1.
class PortIO {
 public:
  virtual ~PortIO() = default;
  virtual void PortOut(std::uint16_t address, std::uint8_t value) = 0;
  virtual std::uint8_t PortIn(std::uint16_t address) = 0;
};

}  // namespace vantora
