#pragma once

#include <cstdint>
#include <memory>

#include "link/modem_lines.h"
#include "link/port_io.h"

namespace vantora {

// The black cable seen as a printer port, so that the parallel cable's two-line handshake runs
// on it unchanged. Line A is driven by RTS and read on CTS, line B by DTR and read on DSR; an
// asserted control line releases its link line, and a link line reads released while its status
// line is asserted. Every write sets the two lines from data bits 0 and 1; every read answers as
// the status register would (bit 5 line A, bit 4 line B, the other bits 1). The port has no
// address of its own, so the address is not looked at.
class ModemLinePort final : public PortIO {
 public:
  explicit ModemLinePort(std::unique_ptr<ModemLines> lines);

  void PortOut(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t PortIn(std::uint16_t address) override;

 private:
  std::unique_ptr<ModemLines> lines_;
};

}  // namespace vantora
