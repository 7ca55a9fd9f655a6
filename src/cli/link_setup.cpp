/*
 * Works out the cable, port and timeout by laying the command line over the stored settings, and
 * words the messages for when the choice is missing or wrong. CableChosen tells whether there is
 * any choice at all, and ChooseCable then builds it. Reading settings can note problems in the
 * store, so PrintSettingsProblems belongs after ChooseCable.
 */
#include "cli/link_setup.h"

#include <ostream>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "protocol/calc_model.h"
#include "settings/ini_store.h"

namespace vantora {

namespace {

constexpr const char* kSettings = "Settings";
constexpr int kHighestPort = 3;

// A port alone does not count here: it says nothing about the cable type, which ChooseCable then
// still takes from the settings.
bool CableOnCommandLine(const CliOptions& options) {
  return !options.device.empty() || options.cable != CliCable::FromSettings;
}

}  // namespace

bool CableChosen(const CliOptions& options, const IniStore& settings) {
  if (CableOnCommandLine(options) || options.port) return true;
  // Only the presence of a value counts, so a stored Port of 0 is a choice although it equals the
  // default.
  for (const char* name : {"Cabletype", "Port", "Serial device", "USB cable"}) {
    if (settings.ValueExists(kSettings, name)) return true;
  }
  return false;
}

std::string NoCableText(const IniStore& settings) {
  return "vantora-cli: No cable is chosen, so no port is opened. Choose it with --device PATH,\n"
         "--cable serial|black|parallel --port N or --cable usb, or in Vantora's settings (the window's\n"
         "Settings button; they are kept in " +
         settings.File().string() + ").\n";
}

void PrintSettingsProblems(const IniStore& settings, std::ostream& err) {
  for (const std::string& problem : settings.ProblemTexts()) err << "vantora-cli: " << problem << '\n';
}

CableChoice ChooseCable(const CliOptions& options, const IniStore& settings) {
  CableChoice choice;
  // Only what the command line leaves open is read from the settings, so that a stored value
  // the command line replaces is never complained about.
  if (!options.device.empty()) {
    // A device path implies a serial kind of cable: black if asked for, otherwise plain serial,
    // even when no cable was named. The port keeps its default of 0.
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
  } else {
    const std::int32_t stored_cable = settings.ReadInteger(kSettings, "Cabletype", CableSetting(CableType::Serial), "the serial cable");
    // The raw number is kept beside the converted type so that the error below can quote what the
    // settings hold.
    const CableType stored_cabletype = CableFromSetting(stored_cable);
    if (stored_cabletype == CableType::None) {
      throw ELinkError(std::string(kInvalidCableMessage) + "\r\"Cabletype\" in " + settings.File().string() +
                       " is " + std::to_string(stored_cable) +
                       "; use 0 (parallel cable), 1 (serial cable), 2 (black serial cable) or 3 (USB cable).");
    }
    choice.cable = stored_cabletype;
    if (options.port) {
      // A port on the command line replaces the stored device.
      choice.port = *options.port;
    } else {
      choice.port = settings.ReadInteger(kSettings, "Port", 0, 0, kHighestPort, "the first port");
      // The stored device applies to the two serial cables only; for the others it stays empty
      // even if the settings still hold a path.
      if (choice.cable == CableType::Serial || choice.cable == CableType::Black) {
        choice.device = settings.ReadString(kSettings, "Serial device", "");
      }
    }
    if (choice.cable == CableType::Usb) choice.usb_cable = settings.ReadString(kSettings, "USB cable", "");
  }
  if (options.timeout) choice.timeout = *options.timeout;
  return choice;
}

// Models sharing a calc_id cannot be told apart by the answer, so every setting with that id is
// offered: two matches A and B give "--model A or --model B" for the command line and "A or B" for
// the settings file.
std::string HowToSetModel(const CalcModel& answered, bool on_command_line, const IniStore& settings) {
  std::string values;
  for (const CalcModel* model : kModels) {
    if (model->calc_id != answered.calc_id) continue;
    values += (values.empty() ? "" : " or ") + std::string(on_command_line ? "--model " : "") + std::string(model->setting);
  }
  if (on_command_line) return "Give " + values + " (or --model auto, which finds the model).";
  return "Set Model in " + settings.File().string() + " to " + values +
         " (or auto, which finds the model), or give --model.";
}

}  // namespace vantora
