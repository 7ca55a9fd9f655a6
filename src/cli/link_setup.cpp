#include "cli/link_setup.h"

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "settings/ini_store.h"

namespace vantora {

CableChoice ChooseCable(const CliOptions& options, const IniStore& settings) {
  CableChoice choice;
  const std::int32_t stored_cable = settings.ReadInteger("Settings", "Cabletype", 1);
  const std::int32_t stored_port = settings.ReadInteger("Settings", "Port", 0);
  const bool cable_on_command_line = !options.device.empty() || options.cable != CliCable::FromSettings;
  const CableType stored_cabletype = CableFromSetting(stored_cable);
  if (!cable_on_command_line && stored_cabletype == CableType::None) {
    throw ELinkError(std::string(kInvalidCableMessage) + "\r\"Cabletype\" in " + settings.File().string() +
                     " is " + std::to_string(stored_cable) +
                     "; use 0 (parallel cable), 1 (serial cable), 2 (black serial cable) or 3 (USB cable).");
  }
  if (stored_cabletype != CableType::None) choice.cable = stored_cabletype;
  choice.port = stored_port >= 0 && stored_port <= 3 ? stored_port : 0;
  choice.device = settings.ReadString("Settings", "Serial device", "");
  choice.usb_cable = settings.ReadString("Settings", "USB cable", "");

  // Cable options on the command line replace the stored device.
  if (!options.device.empty()) {
    choice.cable = options.cable == CliCable::Black ? CableType::Black : CableType::Serial;
    choice.device = options.device;
  } else if (options.cable == CliCable::Usb) {
    choice.cable = CableType::Usb;
    choice.usb_cable = options.usb_cable.value_or("");
  } else if (options.cable != CliCable::FromSettings) {
    choice.cable = options.cable == CliCable::Serial  ? CableType::Serial
                   : options.cable == CliCable::Black ? CableType::Black
                                                      : CableType::Parallel;
    choice.port = options.port.value_or(0);
    choice.device.clear();
  } else if (options.port) {
    choice.port = *options.port;
    choice.device.clear();
  }
  // The device belongs to the cables on a serial port, the choice to the USB cable.
  if (choice.cable != CableType::Serial && choice.cable != CableType::Black) choice.device.clear();
  if (choice.cable != CableType::Usb) choice.usb_cable.clear();
  if (options.timeout) choice.timeout = *options.timeout;
  return choice;
}

}  // namespace vantora
