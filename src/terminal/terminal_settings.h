#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/cable_type.h"
#include "link/usb_link_finder.h"

namespace vantora {

class IniStore;
class TSerialPort;
class TTI92;

// What Kestrel takes from the shared settings file; it never writes the file.
struct TerminalSettings {
  CableType cable = CableType::Serial;  // a stored value outside the cable list: no cable
  std::int32_t port = 0;               // 0..3
  std::string serial_device;           // overrides /dev/ttyS<port> when not empty
  std::string usb_cable;               // which USB cable; empty: the first one
  // Stored values that could not be used, one line each with what was used instead.
  std::vector<std::string> problems{};
  // Vantora's Model setting: "auto" or one of the family ("ti89"). Kestrel only shows it: asking
  // the calculator would put packets into the terminal session.
  std::string model = "auto";
  // "Local echo " at start; off where the calculator echoes every byte itself (the demo's).
  bool local_echo = true;
  // Whether the settings name a cable at all ("Cabletype", "Port", "Serial device" or "USB
  // cable"). Without one the cable is None: a default port may be a console or a modem.
  bool cable_chosen = true;
  // Where the settings were read from, for the message that no cable is chosen.
  std::string settings_file{};
};

TerminalSettings ReadTerminalSettings(const IniStore& store);

// What Kestrel says at a start without a chosen cable, with what it found on USB.
std::string NoCableText(const TerminalSettings& settings, const std::vector<UsbLinkFound>& found);

// Port number the settings stand for; a value outside 0..3 means port 0, as in Vantora.
std::size_t PortIndex(const TerminalSettings& settings);

// Text of the status bar's cable panel: "$5 - LPT 1 - 0378", "TI-Graphlink - COM 1 - 9600bps",
// "Black Graphlink - COM 1", the device path in place of "COM n" when a serial device is set,
// "TI-Graphlink USB" (with " - " and the chosen cable when one is chosen), empty for no cable.
std::string CableStatusText(const TerminalSettings& settings);

// Text of the status bar's model panel: "Model: automatic", "Model: TI-89 Titanium".
std::string ModelStatusText(const TerminalSettings& settings);

// Start-up of the link as Kestrel does it: release the lines, attach the serial port,
// choose cable and port, the 10-second byte budget, and open the port on the serial cable.
void SetUpTerminalLink(TTI92& link, TSerialPort& serial, const TerminalSettings& settings);

}  // namespace vantora
