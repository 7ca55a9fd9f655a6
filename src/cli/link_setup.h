#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "cli/cli_options.h"
#include "link/cable_type.h"

namespace vantora {

class IniStore;
struct CalcModel;

// The cable as the command line and the settings choose it.
struct CableChoice {
  CableType cable = CableType::Serial;  // never None
  int port = 0;
  std::string device;  // explicit serial device (serial and black cable); empty: /dev/ttyS<port>
  std::string usb_cable;  // which USB cable (USB cable); empty: the first one
  unsigned timeout = 2000;
};

// Whether a cable is chosen at all: by a cable option (--device, --cable, --usb-cable, --port)
// or by a cable value in the settings. Without a choice no port is opened: the stored default,
// /dev/ttyS0, is the system console on many machines.
bool CableChosen(const CliOptions& options, const IniStore& settings);
// What to do about it, for standard error.
std::string NoCableText(const IniStore& settings);

// Names each stored value that could not be used, once, with what was used instead.
void PrintSettingsProblems(const IniStore& settings, std::ostream& err);

// Throws ELinkError when the settings name an unknown cable and the command line none. Stored
// values that cannot be used are noted in `settings` (see IniStore::ProblemTexts).
CableChoice ChooseCable(const CliOptions& options, const IniStore& settings);

// What to do when a calculator answered as `answered` (the first of its pair) and not as the model
// set, which the command line (--model) or the settings chose.
std::string HowToSetModel(const CalcModel& answered, bool on_command_line, const IniStore& settings);

}  // namespace vantora
