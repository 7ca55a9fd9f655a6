#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "link/port_io.h"

namespace vantora {

// Printer port registers through the Linux parport device interface: the port
// at LptAddresses[n] is /dev/parport<n>, opened and claimed on first use.
class PpdevPortIO final : public PortIO {
 public:
  // device_prefix + n names the device of port n; tests point it at a scratch folder.
  explicit PpdevPortIO(std::string device_prefix = "/dev/parport") : device_prefix_(std::move(device_prefix)) {}
  ~PpdevPortIO() override;
  PpdevPortIO(const PpdevPortIO&) = delete;
  PpdevPortIO& operator=(const PpdevPortIO&) = delete;

  void PortOut(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t PortIn(std::uint16_t address) override;

  std::string DevicePath(std::size_t port_index) const;

 private:
  int Device(std::size_t port_index);

  std::string device_prefix_;
  std::array<int, 4> fds_{-1, -1, -1, -1};
};

}  // namespace vantora
