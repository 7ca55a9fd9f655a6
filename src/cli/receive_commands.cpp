#include "cli/receive_commands.h"

#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <ostream>

#include "cli/console_host.h"
#include "cli/console_view.h"
#include "cli/escaped_text.h"
#include "cli/keep_received.h"
#include "cli/output_target.h"
#include "cli/picture_file.h"
#include "cli/private_temp_files.h"
#include "files/file_family.h"
#include "files/save_as_92g.h"
#include "files/temp_receive_files.h"
#include "files/ti_charset.h"
#include "link/tti92.h"
#include "protocol/backup_receive.h"
#include "protocol/directory_listing.h"
#include "protocol/group_backup.h"
#include "protocol/screen_picture.h"
#include "protocol/screenshot_receive.h"
#include "protocol/transfer.h"
#include "protocol/variable_receive.h"

namespace vantora {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

struct CommandArgs {
  std::vector<std::string> names;
  std::string output;
  std::optional<std::string> comment;
  bool store_folders = true;
  std::optional<std::string> type;
  bool long_listing = false;
};

// Parses NAME... -o FILE [--comment TEXT] [--no-folders]; `allowed` says which parts the command takes.
CommandArgs ParseArgs(const std::vector<std::string>& args, bool names, bool output, bool comment, bool folders) {
  CommandArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw CommandUsageError{arg + " needs a value."};
      return args[++i];
    };
    if (output && (arg == "-o" || arg == "--output")) {
      parsed.output = value();
    } else if (comment && arg == "--comment") {
      parsed.comment = value();
    } else if (folders && arg == "--no-folders") {
      parsed.store_folders = false;
    } else if (names && arg == "--type") {
      parsed.type = value();
    } else if (names && !arg.starts_with("-")) {
      // Spelled as dir prints them: "θ" is the calculator's byte for it.
      parsed.names.push_back(Utf8ToTi(arg).value_or(arg));
    } else {
      throw CommandUsageError{"Unexpected argument \"" + arg + "\"."};
    }
  }
  if (output && parsed.output.empty()) throw CommandUsageError{"Name the file to write with -o FILE."};
  if (names && parsed.names.empty()) throw CommandUsageError{"Name the variables to get, as folder\\name."};
  return parsed;
}


std::string CommentFor(ConsoleView& view, const std::string& file) {
  return AskComment(view, file, std::time(nullptr));
}


// A typo in the output path shows before anything is asked of the calculator, not after
// minutes of receiving.
bool OutputUsable(CliSession& session, const std::string& output, bool picture) {
  if (picture) {
    // A name without a picture format is refused before anything could have been received.
    try {
      CheckPictureFileName(output);
    } catch (const std::exception& error) {
      session.err << TerminalText(error.what()) << '\n';
      return false;
    }
  }
  try {
    CheckOutputTarget(output);
    return true;
  } catch (const std::exception& error) {
    session.err << TerminalText(error.what()) << "\nNothing was received.\n";
    return false;
  }
}

// After a failed save (its error is shown already): what was received goes somewhere it is
// safe, or the private temporary folder stays, and the person is told where.
int KeepAfterFailedSave(CliSession& session, TransferContext& context, PrivateTempFiles& temp,
                        const std::string& output, bool backup, const std::string& comment) {
  if (const auto folder = KeepReceived(context, temp.Paths(), output, backup, comment, temp.Folder())) {
    session.err << "What was received is kept in \"" << EscapedFileName(folder->string()) << "\""
                << (backup ? "." : ", one file per variable.") << '\n';
  } else {
    temp.Keep();
    session.err << "What was received is kept as Vantora's temporary receive files in \""
                << EscapedFileName(temp.Folder().string()) << "\".\n";
  }
  return kFailed;
}

// Receives the rows into one file of the model's family; `saved_note`, when given, follows the
// report of a written file.
int ReceiveAndSave(CliSession& session, TransferContext& context, ConsoleView& view,
                   const std::vector<VariableRow>& job, const std::string& output, bool store_folders,
                   const char* saved_note = nullptr) {
  PrivateTempFiles temp;
  const bool all = ReceiveAll(context, temp.Paths(), job).All();
  // What did arrive is kept even when the calculator refused some of it; the finish report
  // above has named what is missing, and the status says the file is not all that was asked.
  const std::size_t arrived = ReadTempIndex(temp.Paths()).size();
  if (arrived == 0) return kFailed;
  const FileSaveSettings settings{store_folders, temp.Paths(), ModelOf(session.link).file_family};
  const std::string comment = CommentFor(view, output);
  if (!SaveAs92g(context, settings, output, false, comment, true)) {
    return KeepAfterFailedSave(session, context, temp, output, false, comment);
  }
  if (saved_note != nullptr) session.err << saved_note << '\n';
  if (all) return kOk;
  session.err << "Only " << arrived << " of " << job.size() << " variable(s) arrived; they were saved into \""
              << EscapedFileName(output) << "\".\n";
  return kFailed;
}

// The type code for --type: a type's name as dir shows it, or its code (11, 0x0B).
std::optional<std::uint8_t> TypeCode(const std::string& text) {
  // The names are the link's own, as dir prints them.
  ConsoleHost host(std::cerr);
  const TTI92 link(host);
  for (std::size_t code = 0; code < link.TypeNames.size(); ++code) {
    if (!link.TypeNames[code].empty() && link.TypeNames[code] == text) return static_cast<std::uint8_t>(code);
  }
  try {
    std::size_t used = 0;
    const unsigned long code = std::stoul(text, &used, 0);
    if (used == text.size() && code <= 0xFF) return static_cast<std::uint8_t>(code);
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// The job row for a requested name. "folder\name" is the listed row. A bare name is the
// calculator's current folder's, as the calculator takes it; the listing does not say which
// folder that is, so the name is asked for as it is, with the type of the listed variables of
// that name. Nothing when no folder holds one, or when their types differ (the message says).
std::optional<VariableRow> JobRow(const std::vector<VariableRow>& rows, const std::string& name, std::string& problem) {
  const auto shown = EscapedCalcVariableName(name);
  if (name.find('\\') != std::string::npos) {
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const VariableRow& r) { return r.name == name; });
    if (row != rows.end()) return *row;
    problem = "There is no variable \"" + shown + "\" on the calculator (vantora-cli dir lists them).";
    return std::nullopt;
  }
  std::optional<VariableRow> bare;
  for (const VariableRow& row : rows) {
    const std::size_t separator = row.name.find('\\');
    if (separator == std::string::npos || row.name.compare(separator + 1, std::string::npos, name) != 0) continue;
    if (bare && bare->type != row.type) {
      problem = "The variables named \"" + shown +
                "\" differ in type from folder to folder: name its folder (folder\\name) or give --type.";
      return std::nullopt;
    }
    if (!bare) {
      bare = row;
      bare->name = name;
    }
  }
  if (!bare) problem = "There is no variable \"" + shown + "\" in any folder of the calculator (vantora-cli dir lists them).";
  return bare;
}

CommandArgs ParseFor(const std::string& command, const std::vector<std::string>& args) {
  if (command == "get") {
    CommandArgs parsed = ParseArgs(args, true, true, true, true);
    if (parsed.type && !TypeCode(*parsed.type)) {
      throw CommandUsageError{"--type takes a type name as dir shows it (text, program ...) or a type code, not \"" +
                              *parsed.type + "\"."};
    }
    return parsed;
  }
  if (command == "dir") {
    CommandArgs parsed;
    for (const std::string& arg : args) {
      if (arg != "--long") throw CommandUsageError{"Unexpected argument \"" + arg + "\"."};
      parsed.long_listing = true;
    }
    return parsed;
  }
  if (command == "backup") return ParseArgs(args, false, true, true, false);
  if (command == "screenshot") return ParseArgs(args, false, true, false, false);
  if (!args.empty()) throw CommandUsageError{command + " takes no arguments."};
  return {};
}

}  // namespace

void CheckCommandArgs(const std::string& command, const std::vector<std::string>& args) { ParseFor(command, args); }

void FindModelIfPending(CliSession& session) {
  if (session.found != nullptr && !session.found->has_value() && session.link.FirstReadyCheck) {
    session.link.CheckReady();
  }
}

int RunReady(CliSession& session, const std::vector<std::string>& args) {
  ParseFor("ready", args);
  if (!session.link.CheckReady()) {
    session.err << "The calculator answered, but not with an acknowledgement.\n";
    return kFailed;
  }
  session.out << "The calculator is ready.\n";
  if (session.found != nullptr && session.found->has_value()) {
    const FoundModel& found = **session.found;
    session.out << "Model: " << EscapedName(found.Describe()) << '\n';
    if (found.version && found.version->battery_low) {
      session.out << "Its batteries are low: change them before a long transfer.\n";
    }
  } else {
    session.out << "Model: " << ModelOf(session.link).name << " (as set)\n";
  }
  return kOk;
}

namespace {
const char* AttributeWord(std::uint8_t attribute) {
  if (IsArchivedAttribute(attribute)) return "archived";
  return IsLockedAttribute(attribute) ? "locked" : "-";
}
}  // namespace

int RunDir(CliSession& session, const std::vector<std::string>& args) {
  const CommandArgs parsed = ParseFor("dir", args);
  ConsoleView view(session.err, session.terminal);
  TransferContext context{session.link, view, session.host};
  if (!FetchDirectoryList(context)) return kFailed;
  for (const VariableRow& row : view.Directory()) {
    // Names come from the calculator: escaped, they cannot move the cursor or break the rows.
    session.out << EscapedCalcVariableName(row.name) << '\t' << EscapedName(row.type_name) << '\t' << row.size;
    if (parsed.long_listing) session.out << '\t' << AttributeWord(row.attribute);
    session.out << '\n';
  }
  return kOk;
}

namespace {
// Only the listing tells whether a variable is locked or archived; the header it is sent with
// does not. The file has no word for "unknown", so its entry says neither: say so.
constexpr const char* kAttributesUnknown =
    "Whether it is locked or archived is unknown: the calculator's header does not say, and --type skipped the "
    "listing. The file marks it as neither; get without --type keeps what the listing says.";
}  // namespace

int RunGet(CliSession& session, const std::vector<std::string>& args) {
  const CommandArgs parsed = ParseFor("get", args);
  std::optional<std::uint8_t> type;
  if (parsed.type) type = TypeCode(*parsed.type);
  if (!OutputUsable(session, parsed.output, false)) return kFailed;
  ConsoleView view(session.err, session.terminal, parsed.comment);
  TransferContext context{session.link, view, session.host};
  std::vector<VariableRow> job;
  // With the type known the request goes at once; the listing is only needed to learn it.
  if (type) {
    for (const std::string& name : parsed.names) job.push_back({name, session.link.TypeName(*type), "0", *type});
  } else {
    if (!FetchDirectoryList(context)) return kFailed;
    const auto& rows = view.Directory();
    for (const std::string& name : parsed.names) {
      std::string problem;
      const std::optional<VariableRow> row = JobRow(rows, name, problem);
      if (!row) {
        session.err << problem << '\n';
        return kFailed;
      }
      job.push_back(*row);
    }
  }
  return ReceiveAndSave(session, context, view, job, parsed.output, parsed.store_folders,
                        type ? kAttributesUnknown : nullptr);
}

int RunRomVer(CliSession& session, const std::vector<std::string>& args) {
  ParseFor("romver", args);
  ConsoleView view(session.err, session.terminal);
  TransferContext context{session.link, view, session.host};
  session.out << EscapedName(GetRomVer(context)) << '\n';
  return kOk;
}

int ReceiveGroupBackup(CliSession& session, const std::string& output, const std::optional<std::string>& comment) {
  ConsoleView view(session.err, session.terminal, comment);
  view.NameSavedFileAs("backup");
  TransferContext context{session.link, view, session.host};
  if (!FetchDirectoryList(context)) return kFailed;
  const std::vector<VariableRow> job = GroupBackupRows(view.Directory());
  if (job.empty()) {
    session.err << kNothingToBackUp << " Nothing was saved.\n";
    return kFailed;
  }
  return ReceiveAndSave(session, context, view, job, output, true);
}

int RunBackup(CliSession& session, const std::vector<std::string>& args) {
  const CommandArgs parsed = ParseFor("backup", args);
  if (!OutputUsable(session, parsed.output, false)) return kFailed;
  FindModelIfPending(session);
  if (ModelOf(session.link).flash) return ReceiveGroupBackup(session, parsed.output, parsed.comment);
  ConsoleView view(session.err, session.terminal, parsed.comment);
  view.NameSavedFileAs("backup");
  TransferContext context{session.link, view, session.host};
  PrivateTempFiles temp;
  if (!ReceiveBackup(context, temp.Paths())) return kFailed;
  const FileSaveSettings settings{true, temp.Paths()};
  const std::string comment = CommentFor(view, parsed.output);
  if (SaveAs92g(context, settings, parsed.output, true, comment, true)) return kOk;
  return KeepAfterFailedSave(session, context, temp, parsed.output, true, comment);
}

int RunScreenshot(CliSession& session, const std::vector<std::string>& args) {
  const CommandArgs parsed = ParseFor("screenshot", args);
  if (!OutputUsable(session, parsed.output, true)) return kFailed;
  ConsoleView view(session.err, session.terminal);
  TransferContext context{session.link, view, session.host};
  ScreenPicture picture;
  FindModelIfPending(session);
  // A picture whose checksum did not match is kept: the finish line on standard error warns.
  if (ReceiveScreenshot(context, picture) == ScreenshotResult::Failed) return kFailed;
  try {
    WritePictureFile(picture, parsed.output);
    return kOk;
  } catch (const std::exception& error) {
    session.err << TerminalText(error.what()) << '\n';
  }
  const std::filesystem::path output = parsed.output;
  const auto folder = KeepInNewFolder(output, [&](const std::filesystem::path& place) {
    WritePictureFile(picture, place / output.filename());
    return true;
  });
  if (folder) {
    session.err << "The screenshot is kept in \"" << EscapedFileName(folder->string()) << "\".\n";
  } else {
    session.err << "The screenshot could not be kept anywhere else either.\n";
  }
  return kFailed;
}

}  // namespace vantora
