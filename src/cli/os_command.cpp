#include "cli/os_command.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>

#include "cli/console_view.h"
#include "cli/escaped_text.h"
#include "cli/receive_commands.h"
#include "files/file_family.h"
#include "files/flash_file.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/model_detection.h"
#include "protocol/os_upgrade.h"
#include "protocol/transfer.h"

namespace vantora {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct OsArgs {
  std::filesystem::path file;
  bool yes = false;
  bool force = false;
  bool boot_mode = false;
};

OsArgs ParseOsArgs(const std::vector<std::string>& args) {
  OsArgs parsed;
  for (const std::string& arg : args) {
    if (arg == "--yes") {
      parsed.yes = true;
    } else if (arg == "--force") {
      parsed.force = true;
    } else if (arg == "--boot-mode") {
      parsed.boot_mode = true;
    } else if (arg.starts_with("-") || !parsed.file.empty()) {
      throw CommandUsageError{"Unexpected argument \"" + arg + "\"."};
    } else if (arg.empty()) {
      throw CommandUsageError{"The file name is empty."};
    } else {
      parsed.file = arg;
    }
  }
  if (parsed.file.empty()) throw CommandUsageError{"Name the operating system file (.89u, .9xu, .v2u)."};
  return parsed;
}

bool Confirmed(const OsArgs& parsed, const std::string& summary, std::ostream& prompt) {
  prompt << summary << '\n';
  if (parsed.yes) return true;
  prompt << "Go on? [y/N] " << std::flush;
  std::string line;
  if (!std::getline(std::cin, line)) prompt << '\n';
  return line == "y" || line == "yes";
}

}  // namespace

void CheckOsArgs(const std::vector<std::string>& args) {
  if (!ParseOsArgs(args).yes && ::isatty(STDIN_FILENO) == 0) {
    throw CommandUsageError{"An OS upgrade asks first: give --yes to go on without a terminal to ask on."};
  }
}

int RunOs(CliSession& session, const std::vector<std::string>& args) {
  const OsArgs parsed = ParseOsArgs(args);
  const std::string quoted = "\"" + EscapedFileName(parsed.file.string()) + "\"";
  FlashPart os;
  try {
    bool found = false;
    for (FlashPart& part : ReadFlashFile(parsed.file)) {
      if (part.header.type != kFlashOs) continue;
      os = std::move(part);
      found = true;
      break;
    }
    if (!found) {
      session.err << "Cannot upgrade from " << quoted << ": it holds no operating system. Nothing was sent.\n";
      return kFailed;
    }
  } catch (const std::exception& error) {
    session.err << TerminalText(error.what()) << "\nNothing was sent.\n";
    return kFailed;
  }

  std::optional<std::uint8_t> hardware;
  std::string current = "none: it waits for one";
  if (parsed.boot_mode) {
    // A calculator waiting for an OS answers no ready check, so its model cannot be found.
    if (session.found != nullptr) {
      session.err << "vantora-cli: --boot-mode needs the model set with --model (a calculator waiting for an OS "
                     "answers no ready check).\n";
      return kUsage;
    }
    hardware = ModelOf(session.link).hardware_id;
  } else {
    if (!session.link.CheckReady()) {
      session.err << "The calculator answered, but not with an acknowledgement.\n";
      return kFailed;
    }
    const std::optional<VersionReply> version = AskVersion(session.link, ModelOf(session.link));
    if (version) {
      hardware = version->hardware_id;
      current = version->os_version;
      if (version->battery_low && !parsed.force) {
        session.err << "The calculator's batteries are low: an upgrade that stops half way leaves it without an "
                       "OS. Change them first (or give --force). Nothing was sent.\n";
        return kFailed;
      }
    } else {
      current = "unknown";
    }
  }
  const CalcModel& model = ModelOf(session.link);
  if (const auto refusal = FlashPartRefusal(os.header, FlashTarget{model.calc_id, hardware})) {
    session.err << "Cannot upgrade from " << quoted << ": " << *refusal << ". Nothing was sent.\n";
    return kFailed;
  }
  const std::optional<double> seconds = ExpectedSeconds(session.link.Cabletype, os.data.size());
  const std::string summary = "Upgrading the " + std::string(model.name) + " from OS " + EscapedName(current) +
                              " to OS " + os.header.RevisionText() + " (" + std::to_string(os.data.size()) +
                              " bytes, " + (seconds ? DurationText(*seconds) : "its time shows as it goes") +
                              " on this cable). The calculator takes nothing else until it has the whole OS.";
  if (!Confirmed(parsed, summary, session.err)) {
    session.err << "Nothing was sent.\n";
    return kFailed;
  }
  ConsoleView view(session.err, session.terminal);
  TransferContext context{session.link, view, session.host};
  const FlashItem item{kFlashOs, "", os.header.hardware_id, os.data};
  return SendOperatingSystem(context, item, parsed.boot_mode) ? kOk : kFailed;
}

const char* OsCommandUsage() {
  return "  os FILE [--yes] [--force] [--boot-mode]\n"
         "                     upgrade a Flash model's operating system from FILE (.89u, .9xu,\n"
         "                     .v2u) after checking it against the calculator; asks first on a\n"
         "                     terminal (--yes: do not ask); low batteries refuse unless --force;\n"
         "                     --boot-mode sends to a calculator waiting for an OS (no ready\n"
         "                     check; give --model)\n";
}

}  // namespace vantora
