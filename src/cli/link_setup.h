#pragma once

#include <string>

#include <cstdint>

#include "cli/cli_options.h"
#include "link/cable_type.h"

namespace vantora {

class IniStore;

// The cable as the command line and the settings choose it.
struct CableChoice {
  CableType cable = CableType::Serial;  // never None
  int port = 0;
  std::string device;  // explicit serial device (serial and black cable); empty: /dev/ttyS<port>
  std::string usb_cable;  // which USB cable (USB cable); empty: the first one
  unsigned timeout = 2000;
};

CableChoice ChooseCable(const CliOptions& options, const IniStore& settings);

}  // namespace vantora
