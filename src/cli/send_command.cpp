/*
 * Sends files to the calculator and restores backups onto it. The Check functions parse the
 * arguments and discard the result, so that bad ones throw early; the Run functions parse the same
 * arguments again and do the work. Both jobs take their settings from the settings store, convert
 * in a private temporary folder and hand the protocol code question objects that answer from the
 * options or ask on the terminal. A restore also needs a confirmation, and a requested save of the
 * present contents must succeed before it goes on.
 */
#include "cli/send_command.h"

#include <sys/stat.h>

#include <iostream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "cli/console_host.h"
#include "cli/console_view.h"
#include "cli/escaped_text.h"
#include "cli/go_on_question.h"
#include "cli/link_setup.h"
#include "cli/private_temp_files.h"
#include "cli/receive_commands.h"
#include "files/file_info.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/group_backup.h"
#include "protocol/transfer.h"
#include "settings/ini_store.h"
#include "settings/user_paths.h"

namespace vantora {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
// Only a whole memory image replaces a TI-92's memory.
constexpr std::uint8_t kBackupFileKind = fkSingle + 0x1D;

enum class LibsMode { Ask, Yes, No };

struct SendArgs {
  std::vector<std::filesystem::path> files;
  LibsMode libs = LibsMode::Ask;
  bool force = false;
};

// Options and files may come in any order, and a repeated --libs overrides the earlier one. A file
// whose name starts with a dash has to be given with a path, such as ./-name, or it is taken for
// an option.
SendArgs ParseSendArgs(const std::vector<std::string>& args) {
  SendArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--libs") {
      if (i + 1 >= args.size()) throw CommandUsageError{"--libs needs a value: ask, yes or no."};
      const std::string& value = args[++i];
      if (value == "ask") {
        parsed.libs = LibsMode::Ask;
      } else if (value == "yes") {
        parsed.libs = LibsMode::Yes;
      } else if (value == "no") {
        parsed.libs = LibsMode::No;
      } else {
        throw CommandUsageError{"--libs takes ask, yes or no, not \"" + value + "\"."};
      }
    } else if (arg == "--force") {
      parsed.force = true;
    } else if (arg.starts_with("-")) {
      throw CommandUsageError{"Unexpected argument \"" + arg + "\"."};
    } else if (arg.empty()) {
      throw CommandUsageError{"A file name is empty."};
    } else {
      parsed.files.emplace_back(arg);
    }
  }
  if (parsed.files.empty()) throw CommandUsageError{"Name the files to send."};
  return parsed;
}

// --libs yes and no answer for the whole job at once.
class FixedLibraryQuestion final : public LibraryQuestion {
 public:
  explicit FixedLibraryQuestion(bool send) : send_(send) {}
  // 11 and 22 are the codes the terminal question returns for "always yes" and "never"; the
  // one-time answers are 1 and 2.
  int AskFargoLibraries(const std::string& /*caption*/) override { return send_ ? 11 : 22; }

 private:
  bool send_;
};

// A backup of another ROM version goes only with --force.
class ForcedRomVersionQuestion final : public RomVersionQuestion {
 public:
  // The stream is held by reference and has to outlive this object.
  ForcedRomVersionQuestion(bool force, std::ostream& err) : force_(force), err_(err) {}
  bool SendOtherRomVersion(const std::string& file_name, const std::string& backup_version,
                           const std::string& calculator_version) override {
    // The refusal names both versions, so the person can judge whether --force is wanted.
    if (!force_) {
      err_ << EscapedFileName(file_name) << " is a backup of ROM version " << EscapedName(backup_version)
           << ", the calculator has ROM version " << EscapedName(calculator_version)
           << ". Give --force to send it anyway.\n";
      return false;
    }
    err_ << "Sending " << EscapedFileName(file_name) << " (ROM version " << EscapedName(backup_version)
         << ") to a calculator with ROM version " << EscapedName(calculator_version) << ", as --force says.\n";
    return true;
  }

 private:
  bool force_;
  std::ostream& err_;
};

// Library folders get a trailing slash when it is missing: "/lib" becomes "/lib/", while "/lib/"
// stays as it is.
std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The library folders and "Autocollect Libraries" from the settings store; text converted in `temp`.
SendJobSettings StoredSendSettings(CliSession& session, const PrivateTempFiles& temp) {
  const IniStore store(SettingsFilePath());
  // The user data folder is handed over as the default for both library folders.
  const std::string own_folder = UserDataFolder().string();
  SendJobSettings settings;
  settings.autocollect_libraries = store.ReadBool("Settings", "Autocollect Libraries", true);
  settings.fargo1_library_dir = WithSeparator(store.ReadString("Settings", "Fargo1 Librarydir", own_folder));
  settings.fargo2_library_dir = WithSeparator(store.ReadString("Settings", "Fargo2 Librarydir", own_folder));
  PrintSettingsProblems(store, session.err);
  // The folder that holds the temporary data file. It goes away with `temp`, so the caller keeps
  // `temp` alive for as long as these settings are in use.
  settings.temp_folder = temp.Paths().data.parent_path();
  settings.save = FileSaveSettings{true, temp.Paths()};
  return settings;
}

struct RestoreArgs {
  std::filesystem::path file;
  bool yes = false;
  bool force = false;
  std::optional<std::string> save_first;
};

// Takes exactly one backup file; a second one is reported as an unexpected argument. The word
// after --save-first is taken as its file name even when it starts with a dash.
RestoreArgs ParseRestoreArgs(const std::vector<std::string>& args) {
  RestoreArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--yes") {
      parsed.yes = true;
    } else if (arg == "--force") {
      parsed.force = true;
    } else if (arg == "--save-first") {
      if (i + 1 >= args.size() || args[i + 1].empty()) throw CommandUsageError{"--save-first needs a file name."};
      parsed.save_first = args[++i];
    } else if (arg.starts_with("-") || !parsed.file.empty()) {
      throw CommandUsageError{"Unexpected argument \"" + arg + "\"."};
    } else if (arg.empty()) {
      throw CommandUsageError{"The file name is empty."};
    } else {
      parsed.file = arg;
    }
  }
  if (parsed.file.empty()) throw CommandUsageError{"Name the backup file to restore."};
  return parsed;
}

// By device and inode, links followed: a link or a second name of the file is the file.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  // A path that cannot be examined makes the answer false. That suits a --save-first file that
  // does not exist yet: it cannot be the backup.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Restoring replaces everything on the calculator, so it goes only when the person said so.
bool RestoreConfirmed(const RestoreArgs& parsed, std::ostream& prompt) {
  if (parsed.yes) return true;
  prompt << "Restoring \"" << EscapedFileName(parsed.file.string())
         << "\" erases everything on the calculator first";
  // The hint appears only when --save-first was not given.
  if (!parsed.save_first) prompt << " (--save-first FILE keeps what it holds now)";
  prompt << ". ";
  return AskGoOn(prompt);
}

}  // namespace

// Repeats the question until one of the listed answers is typed, in lower case and without extra
// spaces; "Y" is asked again.
int TerminalLibraryQuestion::AskFargoLibraries(const std::string& caption) {
  for (;;) {
    prompt_ << TerminalText(caption) << " [y]es, [n]o, [a]lways yes, ne[v]er: " << std::flush;
    std::string line;
    // End of input counts as a single no. Without this exit the loop would go on forever once the
    // input is closed.
    if (!std::getline(in_, line)) {
      prompt_ << '\n';
      return 2;
    }
    if (line == "y" || line == "yes") return 1;
    if (line == "n" || line == "no") return 2;
    if (line == "a" || line == "always") return 11;
    if (line == "v" || line == "never") return 22;
  }
}

void CheckSendArgs(const std::vector<std::string>& args) { ParseSendArgs(args); }

void CheckRestoreArgs(const std::vector<std::string>& args) {
  const RestoreArgs parsed = ParseRestoreArgs(args);
  // Saved into, the backup would hold what is about to be erased, and that is what would go back.
  if (parsed.save_first && SameFile(parsed.file, *parsed.save_first)) {
    throw CommandUsageError{"--save-first names \"" + EscapedFileName(*parsed.save_first) +
                            "\", which is the backup being restored; save into another file."};
  }
  RequireAnswerOrTerminal(parsed.yes,
                          "Restoring erases everything on the calculator first: give --yes to go on (and "
                          "--save-first FILE to keep what it holds now).");
}

int RunRestore(CliSession& session, const std::vector<std::string>& args) {
  // The steps below keep a strict order: confirm, find the model, save what the calculator holds,
  // and only then start the restore.
  const RestoreArgs parsed = ParseRestoreArgs(args);
  if (!RestoreConfirmed(parsed, session.err)) {
    session.err << "Nothing was restored.\n";
    return kFailed;
  }
  // The model decides how to save and how to restore, so it has to be known before either branch.
  FindModelIfPending(session);
  const CalcModel& model = ModelOf(session.link);
  if (parsed.save_first) {
    const int saved = model.flash ? ReceiveGroupBackup(session, *parsed.save_first, std::nullopt)
                                  : RunBackup(session, {"-o", *parsed.save_first});
    // A partial save stops the restore too: when 9 of 10 variables arrive, the group file is
    // written but the status is still kFailed, and going on would lose the tenth.
    if (saved != kOk) {
      session.err << "What the calculator holds could not be saved, so nothing was erased or restored.\n";
      return kFailed;
    }
  }
  // Created after the save, which uses a temporary folder of its own.
  PrivateTempFiles temp;
  SendJobSettings settings = StoredSendSettings(session, temp);
  ForcedRomVersionQuestion rom_question(parsed.force, session.err);
  // Settings hold only a pointer, so the question object must live until the restore has returned.
  settings.rom_version_question = &rom_question;
  // A restore never asks about Fargo libraries: the answer is fixed to "never".
  FixedLibraryQuestion no_libraries(false);
  ConsoleView view(session.err, session.terminal);
  TransferContext context{session.link, view, session.host};
  if (model.flash) return RestoreGroupBackup(context, settings, no_libraries, parsed.file) ? kOk : kFailed;
  // A TI-92 takes its memory image as it is sent: only a backup file restores one.
  VariableFileType info;
  info.FileName = parsed.file;
  // The file is read and its kind checked before the image is sent, so an unreadable or wrong file
  // leaves the calculator's memory as it was.
  try {
    ReadFileInfo(info);
  } catch (const std::exception& error) {
    session.err << TerminalText(error.what()) << "\nNothing was restored.\n";
    return kFailed;
  }
  // Other kinds of calculator file would be sent as additions, not as a replacement of the memory.
  if (info.Kind != kBackupFileKind) {
    session.err << "Cannot restore \"" << EscapedFileName(parsed.file.string())
                << "\": a TI-92 is restored from a backup file (.92b). Nothing was restored.\n";
    return kFailed;
  }
  return SendFileList(context, settings, no_libraries, {parsed.file}).All() ? kOk : kFailed;
}

int RunSend(CliSession& session, const std::vector<std::string>& args) {
  const SendArgs parsed = ParseSendArgs(args);
  // Declared before everything that uses its paths, so it is destroyed last and converted files
  // last through the sending.
  PrivateTempFiles temp;
  SendJobSettings settings = StoredSendSettings(session, temp);
  ForcedRomVersionQuestion rom_question(parsed.force, session.err);
  settings.rom_version_question = &rom_question;

  // The question goes to standard error, which keeps it out of redirected standard output.
  TerminalLibraryQuestion terminal(std::cin, std::cerr);
  FixedLibraryQuestion fixed(parsed.libs == LibsMode::Yes);
  // The two question classes share only their base, so one side is cast to it to give the
  // conditional a common type. Both objects outlive the reference.
  LibraryQuestion& question = parsed.libs == LibsMode::Ask ? static_cast<LibraryQuestion&>(terminal) : fixed;
  bool sent = false;
  {
    ConsoleView view(session.err, session.terminal);
    TransferContext context{session.link, view, session.host};
    // One file that does not go through is enough for a failed status, even if others were sent.
    sent = SendFileList(context, settings, question, parsed.files).All();
  }
  return sent ? kOk : kFailed;
}

// The text is a string literal: it lasts for the whole run and the caller must not free it.
// Options changed in the parsers above need changing here as well.
const char* SendCommandUsage() {
  return "  send FILE... [--libs ask|yes|no] [--force]\n"
         "                     send calculator files, backups and text files (converted on the way);\n"
         "                     a Fargo program's libraries follow from the library folder:\n"
         "                     asked on the terminal (ask), always (yes) or never (no);\n"
         "                     a backup of another ROM version than the calculator's goes only\n"
         "                     with --force\n"
         "  restore FILE [--yes] [--save-first OUT] [--force]\n"
         "                     replace everything on the calculator with a backup: a TI-92's\n"
         "                     backup file (.92b), or the group file (.89g, .9xg, .v2g) a Flash\n"
         "                     model's backup makes, its memory erased first; asks first on a\n"
         "                     terminal (--yes: do not ask); --save-first backs up what the\n"
         "                     calculator holds into OUT before anything is erased\n";
}

}  // namespace vantora
