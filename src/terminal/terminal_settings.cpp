/*
 * Reads the terminal's settings from the store, words them for the status bar and the no-cable
 * message, and applies them to the link. Reading replaces an unknown model with a default and
 * collects the problems noted on the way. The status text and the link setup take the port from
 * the same range check, so the port shown is the port used.
 */
#include "terminal/terminal_settings.h"

#include <cstdio>

#include "link/serial_port.h"
#include "link/tti92.h"
// The family's descriptions are constants in the header: nothing of Vantora's is linked in.
#include "protocol/calc_model.h"
#include "settings/ini_store.h"

namespace vantora {

namespace {
constexpr std::uint16_t kTerminalTimeOut = 10000;
constexpr const char* kAutomaticModel = "auto";

// Null when no model has this setting; callers take that as automatic.
const CalcModel* ModelNamed(const std::string& setting) {
  for (const CalcModel* model : kModels) {
    if (model->setting == setting) return model;
  }
  return nullptr;
}
}  // namespace

TerminalSettings ReadTerminalSettings(const IniStore& store) {
  TerminalSettings settings;
  settings.cable =
      CableFromSetting(store.ReadInteger("Settings", "Cabletype", CableSetting(CableType::Serial), "the serial cable"));
  // Kestrel starts without a cable rather than guess one.
  if (settings.cable == CableType::None) store.NoteProblem("Settings", "Cabletype", "no cable");
  settings.settings_file = store.File().string();
  // One of these keys is enough to count as a choice: with only "Port" stored as 0, the cable
  // stays at its serial default and the status reads "TI-Graphlink - COM 1 - 9600bps".
  settings.cable_chosen = false;
  for (const char* name : {"Cabletype", "Port", "Serial device", "USB cable"}) {
    settings.cable_chosen = settings.cable_chosen || store.ValueExists("Settings", name);
  }
  // Overrides the serial default read above, which would otherwise open a port nobody chose.
  if (!settings.cable_chosen) settings.cable = CableType::None;
  settings.port = store.ReadInteger("Settings", "Port", 0, 0, static_cast<std::int32_t>(LptAddresses.size()) - 1,
                                    "the first port");
  settings.serial_device = store.ReadString("Settings", "Serial device", "");
  settings.usb_cable = store.ReadString("Settings", "USB cable", "");
  settings.model = store.ReadString("Settings", "Model", kAutomaticModel);
  // An empty model means automatic and is not reported; an unknown name is.
  if (settings.model.empty()) {
    settings.model = kAutomaticModel;
  } else if (settings.model != kAutomaticModel && ModelNamed(settings.model) == nullptr) {
    store.NoteProblem("Settings", "Model", "automatic");
    settings.model = kAutomaticModel;
  }
  // Taken last, so that it includes the problems noted above.
  settings.problems = store.ProblemTexts();
  return settings;
}

std::string NoCableText(const TerminalSettings& settings, const std::vector<UsbLinkFound>& found) {
  return "No cable is chosen, so no port is opened. Choose it in Vantora's settings (its Settings button; they "
         "are kept in " +
         settings.settings_file + "), then start Kestrel again.\r" + FoundUsbLinksText(found);
}

std::size_t PortIndex(const TerminalSettings& settings) {
  // An index past the address table would read beyond it.
  if (settings.port < 0 || settings.port >= static_cast<std::int32_t>(LptAddresses.size())) return 0;
  return static_cast<std::size_t>(settings.port);
}

std::string CableStatusText(const TerminalSettings& settings) {
  const std::size_t port = PortIndex(settings);
  // Ports are stored from 0 but shown from 1.
  const std::string number = std::to_string(port + 1);
  if (settings.cable == CableType::Parallel) {
    char address[8];
    // Padded to four hex digits: 0x378 shows as "0378".
    std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(LptAddresses[port]));
    return "$5 - LPT " + number + " - " + address;
  }
  const std::string where = settings.serial_device.empty() ? "COM " + number : settings.serial_device;
  if (settings.cable == CableType::Serial) return "TI-Graphlink - " + where + " - 9600bps";
  // The black cable clocks each bit by hand: no baud rate.
  if (settings.cable == CableType::Black) return "Black Graphlink - " + where;
  if (settings.cable == CableType::Usb) {
    return settings.usb_cable.empty() ? "TI-Graphlink USB" : "TI-Graphlink USB - " + settings.usb_cable;
  }
  // Without a cable the panel stays empty.
  return "";
}

std::string ModelStatusText(const TerminalSettings& settings) {
  const CalcModel* model = ModelNamed(settings.model);
  return model == nullptr ? "Model: automatic" : "Model: " + std::string(model->name);
}

// The link keeps a pointer to the serial port, so the port must outlive the link's use of it;
// KestrelTerminal declares it before the link and so destroys it after.
void SetUpTerminalLink(TTI92& link, TSerialPort& serial, const TerminalSettings& settings) {
  const std::size_t port = PortIndex(settings);
  link.ReleaseLines();
  link.SerialPort = &serial;
  serial.SetCommPort(static_cast<TCommPort>(port));
  serial.SetDevice(settings.serial_device);
  link.UsbCable = settings.usb_cable;
  link.Cabletype = settings.cable;
  link.PortAdress = LptAddresses[port];
  link.TimeOut = kTerminalTimeOut;
  // Opening comes last because the cable type, port, device and timeout must be in place by then.
  if (CableNeedsOpening(link.Cabletype)) link.OpenPort();
}

}  // namespace vantora
