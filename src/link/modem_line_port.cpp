/*
 * Passes each register access straight to the ModemLines object it owns and keeps no copy of the
 * line states.
 */
#include "link/modem_line_port.h"

#include <utility>

namespace vantora {

ModemLinePort::ModemLinePort(std::unique_ptr<ModemLines> lines) : lines_(std::move(lines)) {}

void ModemLinePort::PortOut(std::uint16_t, std::uint8_t value) {
  lines_->Drive((value & 1) != 0, (value & 2) != 0);
}

std::uint8_t ModemLinePort::PortIn(std::uint16_t) {
  const ModemLines::Sensed sensed = lines_->Sense();
  // Neither line asserted gives 0xCF, CTS alone 0xEF, both 0xFF.
  return static_cast<std::uint8_t>(0xCF | (sensed.cts ? 0x20 : 0) | (sensed.dsr ? 0x10 : 0));
}

}  // namespace vantora
