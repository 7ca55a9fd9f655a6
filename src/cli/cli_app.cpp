#include "cli/cli_app.h"

#include <unistd.h>

#include <ostream>

#include "cli/cli_options.h"
#include "cli/console_host.h"
#include "cli/convert_command.h"
#include "cli/escaped_text.h"
#include "cli/files_commands.h"
#include "cli/interrupt.h"
#include "cli/keys_command.h"
#include "cli/link_setup.h"
#include "cli/receive_commands.h"
#include "cli/send_command.h"
#include "cli/calculator_commands.h"
#include "cli/os_command.h"
#include "cli/view_command.h"
#include "link/exceptions.h"
#include "link/link_messages.h"
#include "link/serial_port.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/model_detection.h"
#include "settings/ini_store.h"
#include "settings/last_model.h"
#include "settings/user_paths.h"

namespace vantora {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The model the options or the settings name; nothing for "auto".
const CalcModel* ChosenModel(const CliOptions& options, const IniStore& settings, std::ostream& err) {
  const std::string setting = options.model ? *options.model : settings.ReadString("Settings", "Model", "auto");
  // An empty value keeps the default silently, as every other setting's does.
  if (setting == "auto" || setting.empty()) return nullptr;
  if (const CalcModel* model = ModelBySetting(setting)) return model;
  err << "\"Model\" in " << EscapedFileName(settings.File().string()) << " is \"" << EscapedName(setting)
      << "\"; using auto.\n";
  return nullptr;
}
// How long the line is listened to for what a broken exchange still sends, in milliseconds: a
// calculator in the middle of a packet sends a byte every few.
constexpr std::uint16_t kLeftoverProbe = 100;
// As a shell reports a program its signal ended: 130 for SIGINT, 143 for SIGTERM.
constexpr int kExitSignalBase = 128;

// The link and its serial port, set up for one run and closed on every path.
class CliLink {
 public:
  CliLink(HostServices& host, const CableChoice& choice) : link_(host) {
    link_.SerialPort = &serial_;
    link_.TimeOut = static_cast<std::uint16_t>(choice.timeout);
    if (CableNeedsOpening(choice.cable)) {
      serial_.SetCommPort(static_cast<TCommPort>(choice.port));
      serial_.SetDevice(choice.device);
      link_.UsbCable = choice.usb_cable;
      link_.Cabletype = choice.cable;
      link_.OpenPort();
    } else {
      link_.ReleaseLines();
      link_.PortAdress = LptAddresses[static_cast<std::size_t>(choice.port)];
      link_.Cabletype = CableType::Parallel;
    }
  }
  ~CliLink() {
    if (CableNeedsOpening(link_.Cabletype)) link_.ClosePort();
  }
  CliLink(const CliLink&) = delete;
  CliLink& operator=(const CliLink&) = delete;

  TTI92& Link() { return link_; }
  bool Usable() const { return link_.CableOpen(); }

 private:
  TSerialPort serial_;
  TTI92 link_;
};

using Command = int (*)(CliSession&, const std::vector<std::string>&);

// Commands that work on files only and need no cable.
using FileCommand = int (*)(std::ostream&, std::ostream&, const std::vector<std::string>&);

FileCommand FindFileCommand(const std::string& name) {
  static constexpr std::pair<const char*, FileCommand> kCommands[] = {
      {"ls", RunLs}, {"info", RunInfo}, {"convert", RunConvert}, {"view", RunView}};
  for (const auto& [command_name, command] : kCommands) {
    if (name == command_name) return command;
  }
  return nullptr;
}

Command FindCommand(const std::string& name) {
  static constexpr std::pair<const char*, Command> kCommands[] = {
      {"ready", RunReady}, {"dir", RunDir}, {"get", RunGet},
      {"romver", RunRomVer}, {"backup", RunBackup}, {"screenshot", RunScreenshot}, {"keys", RunKeys},
      {"send", RunSend}, {"restore", RunRestore}, {"version", RunVersion}, {"idlist", RunIdList},
      {"clock", RunClock}, {"os", RunOs}, {"getapp", RunGetApp}};
  for (const auto& [command_name, command] : kCommands) {
    if (name == command_name) return command;
  }
  return nullptr;
}

// One line that names what is wrong and the way to the help, so the error stays in sight.
int UsageError(std::ostream& err, const std::string& message) {
  err << "vantora-cli: " << TerminalText(message) << "\nTry 'vantora-cli --help'.\n";
  return kExitUsage;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CliOptions options;
  try {
    options = ParseCliOptions(args);
  } catch (const CliUsageError& usage) {
    return UsageError(err, usage.message);
  }
  if (options.help) {
    out << CliUsage();
    return kExitOk;
  }
  if (options.key_names) {
    PrintKeyNames(out);
    return kExitOk;
  }
  if (const FileCommand file_command = FindFileCommand(options.command)) {
    try {
      return file_command(out, err, options.arguments);
    } catch (const CommandUsageError& usage) {
      return UsageError(err, usage.message);
    } catch (const std::exception& error) {
      err << TerminalText(error.what()) << '\n';
      return kExitFailure;
    }
  }
  const Command command = FindCommand(options.command);
  if (command == nullptr) {
    return UsageError(err, "unknown command \"" + EscapedName(options.command) + "\"");
  }
  try {
    if (options.command == "keys") {
      CheckKeysArgs(options.arguments);
    } else if (options.command == "send") {
      CheckSendArgs(options.arguments);
    } else if (options.command == "restore") {
      CheckRestoreArgs(options.arguments);
    } else if (options.command == "os") {
      CheckOsArgs(options.arguments);
    } else if (options.command == "version" || options.command == "idlist" || options.command == "clock" ||
               options.command == "getapp") {
      CheckCalculatorCommandArgs(options.command, options.arguments);
    } else {
      CheckCommandArgs(options.command, options.arguments);
    }
  } catch (const CommandUsageError& usage) {
    return UsageError(err, usage.message);
  }

  // Ctrl-C or a SIGTERM ends the transfer as the window's Abort does, and everything is
  // cleaned up on the way out; the status then says which signal it was.
  const InterruptWatch interrupts;
  int status = kExitFailure;
  try {
    const IniStore settings(SettingsFilePath());
    if (!CableChosen(options, settings)) {
      err << NoCableText(settings);
      return kExitUsage;
    }
    const CableChoice choice = ChooseCable(options, settings);
    PrintSettingsProblems(settings, err);
    const bool terminal = isatty(STDERR_FILENO) == 1;
    ConsoleHost host(err, terminal);
    CliLink cable(host, choice);
    host.WatchInterrupts(&cable.Link().AbortRequested);
    if (cable.Usable()) {
      // A run ended by Ctrl-C leaves the calculator sending the rest of its packet.
      cable.Link().DropBrokenExchange(kLeftoverProbe);
      std::optional<FoundModel> found;
      const CalcModel* model = ChosenModel(options, settings, err);
      if (model != nullptr) {
        TTI92& link = cable.Link();
        UseModel(link, *model);
        // A calculator of another model stays silent to these ids: the first check says so.
        const bool on_command_line = options.model.has_value();
        link.FirstReadyCheck = [&link, &settings, model, on_command_line] {
          const auto how = [&](const CalcModel& answered) {
            return HowToSetModel(answered, on_command_line, settings);
          };
          if (!ReadyAsSetModel(link, *model, how)) throw ELinkError(kNotReadyMessage);
          return true;
        };
      } else {
        // The command's first ready check finds the model, and the command speaks as it from then on.
        // The model found last time is tried first: a wrong first guess costs a time-out.
        TTI92& link = cable.Link();
        std::string unusable;
        const CalcModel* last = ModelBySetting(ReadLastModel(&unusable));
        if (!unusable.empty()) err << TerminalText(unusable) << '\n';
        link.FirstReadyCheck = [&found, &link, &err, last] {
          found = FindModel(link, last != nullptr ? *last : kTi92Model);
          if (!found) throw ELinkError(kNotReadyMessage);
          std::string not_kept;
          RememberLastModel(std::string(found->model->setting), &not_kept);
          if (!not_kept.empty()) err << TerminalText(not_kept) << '\n';
          return true;
        };
      }
      const std::string set_by = model == nullptr ? "" : options.model ? "--model" : "the settings";
      CliSession session{cable.Link(), host, out, err, terminal, model == nullptr ? &found : nullptr, set_by};
      status = command(session, options.arguments);
    }
  } catch (const CommandUsageError& usage) {
    // Arguments that only the calculator's answers show to be unusable (a key its model lacks).
    status = UsageError(err, usage.message);
  } catch (const std::exception& error) {
    err << TerminalText(error.what()) << '\n';
  }
  if (const int number = InterruptWatch::Signal(); number != 0) return kExitSignalBase + number;
  return status;
}

}  // namespace vantora
