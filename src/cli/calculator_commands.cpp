/*
 * Runs the commands that ask a calculator for its versions, ID list or clock, or fetch a Flash
 * application from it. Each command parses its arguments first, then makes a ready check, and only
 * then asks for the model, since that check may be what finds it. Bad arguments are thrown as
 * CommandUsageError, while a refusal by the calculator ends as a message on session.err and a
 * failure status. The argument parsers also serve CheckCalculatorCommandArgs, which lets RunCli
 * reject a command line before it sets up the link.
 */
#include "cli/calculator_commands.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <exception>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/console_view.h"
#include "cli/escaped_text.h"
#include "cli/output_target.h"
#include "files/flash_file.h"
#include "protocol/flash_transfer.h"
#include "cli/receive_commands.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/calculator_facts.h"
#include "protocol/model_detection.h"

namespace vantora {

namespace {

// Usage errors have no status here: they leave as CommandUsageError, which RunCli turns into 2.
constexpr int kOk = 0;
constexpr int kFailed = 1;

// The calculator's clock counts from 1997 and holds the year in a way that ends with 2132.
constexpr int kFirstClockYear = 1997;
constexpr int kLastClockYear = 2132;

// The month must already be 1 to 12, as it indexes the table. The century rule matters within the
// clock's years: 2000 has a 29 February and 2100 has not.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Why a time read as YYYY-MM-DD HH:MM:SS is none the calculator can hold; nothing when it is one.
std::optional<std::string> ClockRefusal(const CalcClock& clock) {
  // The order of the checks matters: the month must be known to be valid before it picks a month's
  // length and name.
  if (clock.year < kFirstClockYear || clock.year > kLastClockYear) {
    return "the calculator's clock holds the years " + std::to_string(kFirstClockYear) + " to " +
           std::to_string(kLastClockYear);
  }
  if (clock.month < 1 || clock.month > 12) return "there is no month " + std::to_string(clock.month);
  const int days = DaysInMonth(clock.year, clock.month);
  // For 2023-02-29 the limit is 28, and the reason reads "February 2023 has 28 days".
  if (clock.day < 1 || clock.day > days) {
    return std::string(kMonthNames[clock.month - 1]) + " " + std::to_string(clock.year) + " has " +
           std::to_string(days) + " days";
  }
  // Also turns away a leap second: the %S of get_time accepts 60, which would otherwise get
  // through.
  if (clock.hour > 23 || clock.minute > 59 || clock.second > 59) return "there is no such time of day";
  return std::nullopt;
}

// "now", or "YYYY-MM-DD HH:MM:SS"; a usage error naming what is wrong with anything else.
CalcClock ParseClock(const std::string& text) {
  // Takes the PC's time at the moment of parsing. RunCli's early check parses too, but RunClock
  // parses again, so the time sent is the one read when the command itself starts.
  if (text == "now") return ClockAt(std::time(nullptr));
  CalcClock clock;
  std::istringstream in(text);
  std::tm parsed{};
  in >> std::get_time(&parsed, "%Y-%m-%d %H:%M:%S");
  // The peek refuses anything left after the seconds, so "2024-01-02 03:04:05x" fails although
  // get_time was content with its start.
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) {
    throw CommandUsageError{"--set takes now or a time as YYYY-MM-DD HH:MM:SS (" + std::to_string(kFirstClockYear) +
                            " to " + std::to_string(kLastClockYear) + "), not \"" + EscapedName(text) + "\"."};
  }
  // std::tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2 and
  // becomes 2024 and 3.
  clock.year = parsed.tm_year + 1900;
  clock.month = parsed.tm_mon + 1;
  clock.day = parsed.tm_mday;
  clock.hour = parsed.tm_hour;
  clock.minute = parsed.tm_min;
  clock.second = parsed.tm_sec;
  // get_time checks each field by itself and lets 2023-02-30 through; the whole date is judged
  // only here.
  if (const auto refusal = ClockRefusal(clock)) {
    throw CommandUsageError{"--set: \"" + EscapedName(text) + "\" cannot be set: " + *refusal + "."};
  }
  return clock;
}

struct ClockArgs {
  // Empty means that the clock is to be printed, not set.
  std::optional<CalcClock> set;
};

ClockArgs ParseClockArgs(const std::vector<std::string>& args) {
  ClockArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--set") throw CommandUsageError{"Unexpected argument \"" + args[i] + "\"."};
    if (i + 1 >= args.size()) throw CommandUsageError{"--set needs now or a time as YYYY-MM-DD HH:MM:SS."};
    // Steps over the value so that the loop does not read it as an argument. With --set given
    // twice the last one counts, but each must be valid.
    parsed.set = ParseClock(args[++i]);
  }
  return parsed;
}

// The model after the command's ready check; a TI-92 has none of the Flash models' facts.
const CalcModel* ReadyFlashModel(CliSession& session, const char* what) {
  // Must come before ModelOf: with the model on auto, RunCli hangs the search for it on the first
  // ready check. A null return means the reason is already on session.err, so callers only pass on
  // the failure.
  if (!session.link.CheckReady()) {
    session.err << "The calculator answered, but not with an acknowledgement.\n";
    return nullptr;
  }
  const CalcModel& model = ModelOf(session.link);
  if (!model.flash) {
    session.err << "The " << model.name << " has no " << what << "; only the Flash models (TI-92 Plus, Voyage 200, "
                << "TI-89, TI-89 Titanium) have one.\n";
    return nullptr;
  }
  return &model;
}

struct AppArgs {
  std::string name;
  std::string output;
};

// Takes the name and -o in either order, with exactly one name. A word that starts with a dash is
// never taken as the name, and a repeated -o keeps the last file.
AppArgs ParseAppArgs(const std::vector<std::string>& args) {
  AppArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" || args[i] == "--output") {
      if (i + 1 >= args.size()) throw CommandUsageError{args[i] + " needs a value."};
      // The value is taken as it stands, even when it starts with a dash.
      parsed.output = args[++i];
    } else if (args[i].starts_with("-") || !parsed.name.empty()) {
      throw CommandUsageError{"Unexpected argument \"" + args[i] + "\"."};
    } else {
      parsed.name = args[i];
    }
  }
  // Catches a name given as "" as well as a missing one, since both leave the field empty.
  if (parsed.name.empty()) throw CommandUsageError{"Name the application to get."};
  if (parsed.output.empty()) throw CommandUsageError{"Name the file to write with -o FILE."};
  return parsed;
}

}  // namespace

// Parses only for the exceptions and drops the result; the Run functions parse again for the
// values.
void CheckCalculatorCommandArgs(const std::string& command, const std::vector<std::string>& args) {
  if (command == "clock") {
    ParseClockArgs(args);
  } else if (command == "getapp") {
    ParseAppArgs(args);
  } else if (!args.empty()) {
    throw CommandUsageError{command + " takes no arguments."};
  }
}

// Has no try of its own, so an exception from the link goes on to the caller, unlike in the other
// commands here.
int RunVersion(CliSession& session, const std::vector<std::string>& args) {
  CheckCalculatorCommandArgs("version", args);
  if (!session.link.CheckReady()) {
    session.err << "The calculator answered, but not with an acknowledgement.\n";
    return kFailed;
  }
  const CalcModel& model = ModelOf(session.link);
  session.out << "Model: " << model.name << '\n';
  // A model without Flash still counts as success: the model was found, and the version request is
  // not sent.
  if (!model.flash) {
    session.out << "(a TI-92 tells its ROM version: vantora-cli romver)\n";
    return kOk;
  }
  const std::optional<VersionReply> version = AskVersion(session.link, model);
  if (!version) {
    session.err << "The calculator did not answer the version request (an OS before 2.08 does not).\n";
    return kFailed;
  }
  // The cast makes the hardware id print as a number even if its type is a byte, which a stream
  // would write as a character.
  session.out << "OS: " << EscapedName(version->os_version) << '\n'
              << "Boot: " << EscapedName(version->boot_version) << '\n'
              << "Hardware: " << static_cast<int>(version->hardware_id) << '\n'
              << "Battery: " << (version->battery_low ? "low" : "ok") << '\n';
  return kOk;
}

int RunIdList(CliSession& session, const std::vector<std::string>& args) {
  CheckCalculatorCommandArgs("idlist", args);
  const CalcModel* model = ReadyFlashModel(session, "ID list");
  if (model == nullptr) return kFailed;
  try {
    // The list is received in full before anything is written, so a failed exchange leaves
    // session.out empty.
    session.out << EscapedName(ReceiveIdList(session.link, *model)) << '\n';
    return kOk;
  } catch (const std::exception& error) {
    session.err << TerminalText(error.what()) << '\n';
    return kFailed;
  }
}

int RunClock(CliSession& session, const std::vector<std::string>& args) {
  const ClockArgs parsed = ParseClockArgs(args);
  const CalcModel* model = ReadyFlashModel(session, "clock");
  if (model == nullptr) return kFailed;
  try {
    if (parsed.set) {
      // Reports the clock that the call returns, not the one that was asked for.
      const CalcClock clock = SetClockKeepingDisplay(session.link, *model, *parsed.set);
      session.out << "The calculator's clock was set to " << ClockText(clock) << ".\n";
    } else {
      session.out << ClockText(ReceiveClock(session.link, *model)) << '\n';
    }
    return kOk;
  } catch (const std::exception& error) {
    session.err << TerminalText(error.what()) << '\n';
    return kFailed;
  }
}

int RunGetApp(CliSession& session, const std::vector<std::string>& args) {
  const AppArgs parsed = ParseAppArgs(args);
  try {
    // Done before the first exchange with the calculator, so a target that cannot be used is
    // reported without a transfer.
    CheckOutputTarget(parsed.output);
  } catch (const std::exception& error) {
    session.err << TerminalText(error.what()) << "\nNothing was received.\n";
    return kFailed;
  }
  const CalcModel* model = ReadyFlashModel(session, "Flash applications");
  if (model == nullptr) return kFailed;
  try {
    ConsoleView view(session.err, session.terminal);
    view.SetStatusText("Receiving the application " + parsed.name);
    // The pump is where Ctrl-C and SIGTERM become the link's abort, as in every other exchange.
    std::size_t shown_percent = 101;
    // Redraws only when the whole percentage changes: of 3000 bytes, 30 to 59 all count as 1 and
    // draw once. The starting value of 101 matches no percentage, so the first call draws, and a
    // total of 0 counts as 100 to avoid dividing by zero.
    const auto progress = [&](std::size_t done, std::size_t total) {
      // Has to stay ahead of the early return below, or an abort would be noticed only when the
      // percentage moves.
      session.host.ProcessMessages();
      const std::size_t percent = total == 0 ? 100 : done * 100 / total;
      if (percent == shown_percent) return;
      shown_percent = percent;
      view.SetProgressMax(ProgressBar::Total, static_cast<std::int64_t>(total));
      view.SetProgressPosition(ProgressBar::Total, static_cast<std::int64_t>(done));
    };
    // An exception here skips the write below, so a broken transfer puts no partial application
    // into the file.
    FlashPart part = ReceiveApplicationPart(session.link, *model, parsed.name, progress);
    view.SetStatusText(kIdleStatus);
    WriteFlashFile(parsed.output, {std::move(part)});
    session.out << "The application " << EscapedName(parsed.name) << " was saved into \""
                << EscapedFileName(parsed.output) << "\".\n";
    return kOk;
  } catch (const std::exception& error) {
    session.err << TerminalText(error.what()) << '\n';
    return kFailed;
  }
}

// CliUsage pastes this between other commands' texts, so it must end with a line break and keep
// the descriptions in the same column.
const char* CalculatorCommandsUsage() {
  return "  getapp NAME -o FILE\n"
         "                     receive a Flash application into a Flash file (.89k, .9xk, .v2k)\n"
         "  version            the model, OS and boot versions, hardware id and battery of a Flash\n"
         "                     model (a TI-92: its model; romver gives its ROM version)\n"
         "  idlist             print a Flash model's ID list\n"
         "  clock [--set now|\"YYYY-MM-DD HH:MM:SS\"]\n"
         "                     print a Flash model's clock (OS 2.08 and later), or set it to the\n"
         "                     PC's time or the time given\n";
}

}  // namespace vantora
