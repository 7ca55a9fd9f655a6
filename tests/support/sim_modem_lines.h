#pragma once

#include <atomic>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "link/modem_lines.h"
#include "sim/sim_parallel_port.h"

namespace vantora::test {

// The black cable's modem lines on the simulated two-line port: RTS drives line A and CTS reads
// it, DTR drives line B and DSR reads it; asserted is released. Unplugged, every use fails as
// a vanished serial device does.
class SimModemLines final : public ModemLines {
 public:
  explicit SimModemLines(sim::SimParallelPort& port) : port_(port) {}

  void Drive(bool rts, bool dtr) override {
    CheckPlugged();
    port_.PortOut(port_.Base(), static_cast<std::uint8_t>((rts ? 1 : 0) | (dtr ? 2 : 0)));
  }
  Sensed Sense() override {
    CheckPlugged();
    const std::uint8_t status = port_.PortIn(static_cast<std::uint16_t>(port_.Base() + 1));
    return {(status & 0x20) != 0, (status & 0x10) != 0};
  }

  void Unplug() { unplugged_.store(true); }

 private:
  void CheckPlugged() const {
    if (unplugged_.load()) throw EDeviceUnavailable(kDeviceLostMessage);
  }

  sim::SimParallelPort& port_;
  std::atomic<bool> unplugged_{false};
};

}  // namespace vantora::test
