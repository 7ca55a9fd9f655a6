#include "cli/send_command.h"

#include <iostream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "cli/console_host.h"
#include "cli/console_view.h"
#include "cli/escaped_text.h"
#include "cli/link_setup.h"
#include "cli/private_temp_files.h"
#include "cli/receive_commands.h"
#include "protocol/transfer.h"
#include "settings/ini_store.h"
#include "settings/user_paths.h"

namespace vantora {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

enum class LibsMode { Ask, Yes, No };

struct SendArgs {
  std::vector<std::filesystem::path> files;
  LibsMode libs = LibsMode::Ask;
  bool force = false;
};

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
  int AskFargoLibraries(const std::string& /*caption*/) override { return send_ ? 11 : 22; }

 private:
  bool send_;
};

// A backup of another ROM version goes only with --force.
class ForcedRomVersionQuestion final : public RomVersionQuestion {
 public:
  ForcedRomVersionQuestion(bool force, std::ostream& err) : force_(force), err_(err) {}
  bool SendOtherRomVersion(const std::string& file_name, const std::string& backup_version,
                           const std::string& calculator_version) override {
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

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

int TerminalLibraryQuestion::AskFargoLibraries(const std::string& caption) {
  for (;;) {
    prompt_ << TerminalText(caption) << " [y]es, [n]o, [a]lways yes, ne[v]er: " << std::flush;
    std::string line;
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

int RunSend(CliSession& session, const std::vector<std::string>& args) {
  const SendArgs parsed = ParseSendArgs(args);
  const IniStore store(SettingsFilePath());
  const std::string own_folder = UserDataFolder().string();
  PrivateTempFiles temp;
  SendJobSettings settings;
  settings.autocollect_libraries = store.ReadBool("Settings", "Autocollect Libraries", true);
  settings.fargo1_library_dir = WithSeparator(store.ReadString("Settings", "Fargo1 Librarydir", own_folder));
  settings.fargo2_library_dir = WithSeparator(store.ReadString("Settings", "Fargo2 Librarydir", own_folder));
  PrintSettingsProblems(store, session.err);
  settings.temp_folder = temp.Paths().data.parent_path();
  settings.save = FileSaveSettings{true, temp.Paths()};
  ForcedRomVersionQuestion rom_question(parsed.force, session.err);
  settings.rom_version_question = &rom_question;

  TerminalLibraryQuestion terminal(std::cin, std::cerr);
  FixedLibraryQuestion fixed(parsed.libs == LibsMode::Yes);
  LibraryQuestion& question = parsed.libs == LibsMode::Ask ? static_cast<LibraryQuestion&>(terminal) : fixed;
  bool sent = false;
  {
    ConsoleView view(session.err, session.terminal);
    TransferContext context{session.link, view, session.host};
    sent = SendFileList(context, settings, question, parsed.files).All();
  }
  return sent ? kOk : kFailed;
}

const char* SendCommandUsage() {
  return "  send FILE... [--libs ask|yes|no] [--force]\n"
         "                     send TI-92 files, backups and text files (converted on the way);\n"
         "                     a Fargo program's libraries follow from the library folder:\n"
         "                     asked on the terminal (ask), always (yes) or never (no);\n"
         "                     a backup of another ROM version than the calculator's goes only\n"
         "                     with --force\n";
}

}  // namespace vantora
