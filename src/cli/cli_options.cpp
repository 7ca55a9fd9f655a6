/*
 * Turns the command line into a CliOptions and builds the help text. Options are read up to the
 * first word that is not one; that word is the command, and everything after it is left for the
 * command's own parser, so the cable and model options must come first. Values are checked as they
 * are read, and combinations after the loop, when their order no longer matters. Whatever is wrong
 * is thrown as CliUsageError; no settings are read and no port is opened here.
 */
#include "cli/cli_options.h"

#include <charconv>

#include "cli/convert_command.h"
#include "cli/files_commands.h"
#include "cli/calculator_commands.h"
#include "cli/keys_command.h"
#include "cli/os_command.h"
#include "cli/send_command.h"
#include "cli/view_command.h"
#include "protocol/calc_model.h"

namespace vantora {

namespace {

// The whole text must be a number within low and high, both included. "12ms" fails because parsing
// stops before the end, a number too big for long fails with an error code, and "-1" parses but
// falls below a low of 0. from_chars also takes no leading space or plus sign.
long ParseNumber(const std::string& option, const std::string& text, long low, long high) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || ptr != end || value < low || value > high) {
    throw CliUsageError{option + " wants a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", not \"" + text + "\"."};
  }
  return value;
}

}  // namespace

std::string CliUsage() {
  // The first part is one long literal, and the std::string around KeysCommandUsage makes the +
  // signs join text, as two C strings cannot be added. Limits and defaults named here are plain
  // text: a change in ParseCliOptions must be made here too.
  return "Usage: vantora-cli [--device PATH | --cable serial|black|parallel --port N | --cable usb [--usb-cable WHICH]]\n"
         "                   [--model MODEL] [--timeout MS] COMMAND ...\n"
         "\n"
         "Talks to a calculator of the TI-92 family (TI-92, TI-92 Plus, Voyage 200, TI-89, TI-89\n"
         "Titanium) over the link cable. Without cable options the \"Cabletype\", \"Port\",\n"
         "\"Serial device\" and \"USB cable\" values of the settings file are used; with neither, no\n"
         "port is opened and the exit status is 2.\n"
         "\n"
         "Options:\n"
         "  --device PATH      serial cable on this device (e.g. /dev/ttyUSB0); with --cable black,\n"
         "                     the black cable on it\n"
         "  --cable KIND       serial (grey TI-GRAPH LINK), black (black TI-GRAPH LINK on a serial\n"
         "                     port's modem lines), parallel (printer port cable) or usb (TI-GRAPH\n"
         "                     LINK USB)\n"
         "  --usb-cable WHICH  the USB cable when several are plugged in: bus:device as lsusb shows\n"
         "                     them (e.g. 1:5) or the cable's serial number; implies --cable usb\n"
         "  --port N           port number 0 to 3 (serial, black: /dev/ttyS<N>; parallel: /dev/parport<N>)\n"
         "  --model MODEL      the calculator: auto (found by a ready check, the default), ti92, ti92p\n"
         "                     (TI-92 Plus), v200 (Voyage 200), ti89 or ti89t (TI-89 Titanium);\n"
         "                     without it, \"Model\" of the settings file\n"
         "  --timeout MS       time budget for one byte in milliseconds (default 2000)\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "\n"
         "Commands:\n"
         "  ready              check that the calculator answers (exit 0 when it does)\n"
         "  dir [--long]       list the variables: folder\\name, TAB, type, TAB, size; with --long a\n"
         "                     fourth column: archived, locked or -\n"
         "  get NAME... -o FILE [--type TYPE] [--comment TEXT] [--no-folders]\n"
         "                     receive variables (folder\\name, or a bare name for the calculator's\n"
         "                     current folder) into a file of the calculator's family;\n"
         "                     several make a group file;\n"
         "                     with --type (a type as dir shows it, or its code) they are asked for at\n"
         "                     once, without listing the directory first (so whether they are\n"
         "                     locked or archived is unknown: the file marks them as neither)\n"
         "  romver             print the calculator's ROM version\n"
         "  backup -o FILE [--comment TEXT]\n"
         "                     receive a memory backup into a backup file (.92b); a Flash model's\n"
         "                     backup is every variable, into a group file (.89g, .9xg, .v2g)\n"
         "  screenshot -o FILE write the screen as a picture (.bmp or .png)\n" +
         std::string(KeysCommandUsage()) + SendCommandUsage() + OsCommandUsage() + CalculatorCommandsUsage() +
         "\n"
         "Commands on files (no cable needed):\n" +
         FilesCommandsUsage() +
         ConvertCommandUsage() +
         ViewCommandUsage() +
         "\n"
         "Exit status: 0 success, 1 failure (the reason on standard error), 2 usage error or no cable chosen.\n";
}

// A repeated option keeps its last value. Since --help does not end the loop, a bad option after
// it is still a usage error.
CliOptions ParseCliOptions(const std::vector<std::string>& args) {
  CliOptions options;
  // Shared with value_of, which moves it onto an option's value so that the loop goes on after
  // that value.
  std::size_t i = 0;
  // Takes the next word whatever it looks like: "--device --port" makes "--port" the device path.
  // The reference points into args and is valid as long as args is.
  auto value_of = [&](const std::string& option) -> const std::string& {
    if (i + 1 >= args.size()) throw CliUsageError{option + " needs a value."};
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--key-names") {
      options.key_names = true;
    } else if (arg == "--device") {
      options.device = value_of(arg);
      // An empty path has to be refused here, because the checks after the loop take an empty
      // device to mean that none was given.
      if (options.device.empty()) throw CliUsageError{"--device needs a device path."};
    } else if (arg == "--cable") {
      const std::string& kind = value_of(arg);
      if (kind == "serial") {
        options.cable = CliCable::Serial;
      } else if (kind == "parallel") {
        options.cable = CliCable::Parallel;
      } else if (kind == "black") {
        options.cable = CliCable::Black;
      } else if (kind == "usb") {
        options.cable = CliCable::Usb;
      } else {
        throw CliUsageError{"--cable is usb, serial, black or parallel, not \"" + kind + "\"."};
      }
    } else if (arg == "--usb-cable") {
      options.usb_cable = value_of(arg);
      if (options.usb_cable->empty()) throw CliUsageError{"--usb-cable needs bus:device or a serial number."};
    } else if (arg == "--port") {
      options.port = static_cast<int>(ParseNumber(arg, value_of(arg), 0, 3));
    } else if (arg == "--model") {
      const std::string& model = value_of(arg);
      // "auto" names no model, so it is let through by itself. It is stored like the others, which
      // lets --model auto override a model named in the settings file.
      if (model != "auto" && ModelBySetting(model) == nullptr) {
        throw CliUsageError{"--model is auto, ti92, ti92p, v200, ti89 or ti89t, not \"" + model + "\"."};
      }
      options.model = model;
    } else if (arg == "--timeout") {
      // The upper limit is what the link can hold: RunCli's CliLink narrows the time-out to 16
      // bits, where 70000 would become 4464.
      options.timeout = static_cast<unsigned>(ParseNumber(arg, value_of(arg), 1, 65535));
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is not an option and is taken as the command.
      throw CliUsageError{"unknown option \"" + arg + "\""};
    } else {
      options.command = arg;
      // Copies the rest untouched, options included, so "get x -o f" hands "-o" to the command.
      // With nothing after the command the range is empty.
      options.arguments.assign(args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
  }
  if (options.usb_cable) {
    // FromSettings stands for no --cable on the command line. Only a different cable named there
    // contradicts --usb-cable; one from the settings file is simply overridden.
    if (options.cable != CliCable::FromSettings && options.cable != CliCable::Usb) {
      throw CliUsageError{"--usb-cable chooses a USB cable; it cannot be used with another --cable."};
    }
    // Has to precede the next check, so that "--usb-cable 1:5 --port 0" is refused although
    // --cable usb was never written.
    options.cable = CliCable::Usb;
  }
  if (options.cable == CliCable::Usb && (!options.device.empty() || options.port)) {
    throw CliUsageError{"--device and --port name a serial or printer port; the USB cable has neither (use --usb-cable)."};
  }
  // A device without --cable passes, as does one with serial or black.
  if (!options.device.empty() && options.cable == CliCable::Parallel) {
    throw CliUsageError{"--device names a serial device; it cannot be used with --cable parallel."};
  }
  // An empty word on the command line also ends up here, since the loop takes it as the command.
  if (!options.help && !options.version && !options.key_names && options.command.empty()) throw CliUsageError{"No command given."};
  return options;
}

}  // namespace vantora
