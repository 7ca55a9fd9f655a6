/*
 * Runs an operating system upgrade: reads the file, checks the calculator, makes a plan, asks,
 * then sends. Each step before the sending can end the command with nothing sent. The plan
 * supplies the summary shown with the question, the item to send and the closing words. On a
 * terminal a failed transfer can be started again in place, and such a retry goes without a ready
 * check.
 */
#include "cli/os_command.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli/console_view.h"
#include "cli/escaped_text.h"
#include "cli/go_on_question.h"
#include "cli/interrupt.h"
#include "cli/receive_commands.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/os_upgrade.h"
#include "protocol/os_upgrade_plan.h"
#include "protocol/transfer.h"

namespace vantora {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

struct OsArgs {
  std::filesystem::path file;
  bool yes = false;
  bool force = false;
  bool boot_mode = false;
};

// Options may stand before or after the file, and just one file is taken. Anything else starting
// with "-" is refused, so a file named that way has to be given with a folder, as in "./-x.89u".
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
      // Without this case an empty name would leave parsed.file empty and be reported as a missing
      // file.
      throw CommandUsageError{"The file name is empty."};
    } else {
      parsed.file = arg;
    }
  }
  if (parsed.file.empty()) throw CommandUsageError{"Name the operating system file (.89u, .9xu, .v2u)."};
  return parsed;
}

}  // namespace

// The whole line is parsed although only `yes` is used, so unusable arguments are refused before
// the terminal is considered.
void CheckOsArgs(const std::vector<std::string>& args) {
  RequireAnswerOrTerminal(ParseOsArgs(args).yes,
                          "An OS upgrade asks first: give --yes to go on without a terminal to ask on.");
}

int RunOs(CliSession& session, const std::vector<std::string>& args) {
  const OsArgs parsed = ParseOsArgs(args);
  const std::string shown = EscapedFileName(parsed.file.string());
  const OsFileRead read = ReadOperatingSystem(parsed.file, shown);
  if (!read.os) {
    session.err << TerminalText(read.refusal) << " Nothing was sent.\n";
    return kFailed;
  }
  if (parsed.boot_mode) {
    // A calculator waiting for an OS answers no ready check, so its model cannot be found.
    if (session.found != nullptr) {
      throw CommandUsageError{"--boot-mode needs the model set with --model (a calculator waiting for an OS "
                              "answers no ready check)."};
    }
  } else if (!session.link.CheckReady()) {
    session.err << "The calculator answered, but not with an acknowledgement.\n";
    return kFailed;
  }
  OsUpgradeOptions options{parsed.boot_mode, parsed.force, {}};
  // With no search for a model, the plan is given the model that was set and the words for who set
  // it. This is always so in boot mode, since a pending or finished search was refused above.
  if (session.found == nullptr) {
    options.named = {&ModelOf(session.link), session.model_set_by == "--model" ? "--model says" : "the settings say"};
  }
  const OsUpgradeCheck check = PlanOsUpgrade(session.link, *read.os, options, shown);
  if (check.refusal) {
    std::string reason = check.refusal->low_battery ? std::string(kLowBatteryReason) + " (or give --force)."
                                                    : check.refusal->reason;
    if (const CalcModel* unnamed = check.refusal->unnamed) {
      reason += " If it is a " + std::string(unnamed->name) + ", give --model " + std::string(unnamed->setting) + ".";
    }
    session.err << TerminalText(reason) << " Nothing was sent.\n";
    return kFailed;
  }
  // Relies on PlanOsUpgrade giving a plan whenever it gives no refusal.
  const OsUpgradePlan& plan = *check.plan;
  session.err << plan.Summary(EscapedName(plan.current_os)) << '\n';
  // With --yes the question is never printed. Declining exits with 1, like a failure, so a script
  // can tell that no upgrade took place.
  if (!parsed.yes && !AskGoOn(session.err)) {
    session.err << "Nothing was sent.\n";
    return kFailed;
  }
  ConsoleView view(session.err, session.terminal);
  TransferContext context{session.link, view, session.host};
  // A copy, because a retry turns it on whatever the command line said.
  bool boot_mode = parsed.boot_mode;
  for (;;) {
    if (SendOperatingSystem(context, plan.Item(), boot_mode)) {
      session.err << plan.Outcome() << '\n';
      return kOk;
    }
    // On a terminal the transfer can start again at once; scripts run the command again with
    // --boot-mode. An interrupt means stop.
    if (::isatty(STDIN_FILENO) == 0 || InterruptWatch::Signal() != 0) return kFailed;
    session.err << "Start it again now, without a ready check? ";
    // Asked even when --yes was given: that option covers the first start only.
    if (!AskGoOn(session.err)) return kFailed;
    LetTheLineSettle(session.link);
    // After a broken transfer the calculator may already be waiting for an OS and answer no ready
    // check, so all further rounds leave it out.
    boot_mode = true;
  }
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
