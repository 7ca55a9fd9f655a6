#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "calculator_port.h"
#include "fuzz_support.h"
#include "link/tti92.h"

namespace vantora::fuzz {

// The link on the parallel cable with the stream's "calculator" at the other end. A short
// time budget per byte keeps inputs that starve the PC quick on the virtual clock.
inline std::shared_ptr<CalculatorPort> AttachCalculator(TTI92& link, VirtualHost& host, std::span<const std::uint8_t> stream,
                             std::uint8_t abort_pump) {
  link.Cabletype = kCableParallel;
  link.TimeOut = 30;
  auto port = std::make_shared<CalculatorPort>(stream, link.PortAdress);
  link.SetPortIO(port);
  host.abort_flag = &link.AbortRequested;
  host.abort_on_pump = abort_pump;
  return port;
}

}  // namespace vantora::fuzz
