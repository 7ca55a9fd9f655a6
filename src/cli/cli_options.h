#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantora {

enum class CliCable { FromSettings, Serial, Parallel, Black, Usb };

struct CliOptions {
  bool help = false;
  bool version = false;               // --version: the program prints its version
  bool key_names = false;             // --key-names (not in the usage): the names keys takes, for completion
  std::string device;                 // --device PATH: serial cable on this device
  CliCable cable = CliCable::FromSettings;
  std::optional<int> port;            // --port N
  std::optional<std::string> usb_cable;  // --usb-cable WHICH: the USB cable, chosen
  std::optional<unsigned> timeout;    // --timeout MS
  std::optional<std::string> model;   // --model auto|ti92|ti92p|v200|ti89|ti89t
  std::string command;
  std::vector<std::string> arguments;
};

// Thrown for a command line that cannot be used; the text says what is wrong.
struct CliUsageError {
  std::string message;
};

CliOptions ParseCliOptions(const std::vector<std::string>& args);
std::string CliUsage();

}  // namespace vantora
