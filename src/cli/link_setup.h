#pragma once

#include <string>

#include "cli/cli_options.h"

namespace vantora {

class IniStore;

// The cable as the command line and the settings choose it.
struct CableChoice {
  bool serial = true;
  int port = 0;
  std::string device;  // explicit serial device; empty: /dev/ttyS<port>
  unsigned timeout = 2000;
};

CableChoice ChooseCable(const CliOptions& options, const IniStore& settings);

}  // namespace vantora
