#include "wizard/command_line.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "link/host_services.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

bool IsExistingFile(const std::string& argument) {
  if (argument.empty()) return false;
  std::error_code ignored;
  return fs::is_regular_file(argument, ignored);
}

// A name that nothing has yet: CONVERT's target may be a file still to be made.
bool IsNewPath(const std::string& argument) {
  if (argument.empty()) return false;
  std::error_code error;
  return fs::symlink_status(argument, error).type() == fs::file_type::not_found;
}

bool SameWord(std::string_view argument, std::string_view word) {
  if (argument.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = argument[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

constexpr std::array<std::pair<std::string_view, ParamCommand>, 4> kKeywords{{
    {"EXIT", cmdExit},
    {"VIEW", cmdView},
    {"SEND", cmdSend},
    {"CONVERT", cmdConvert},
}};

std::optional<ParamCommand> CommandWord(std::string_view argument) {
  for (const auto& [word, command] : kKeywords) {
    if (SameWord(argument, word)) return command;
  }
  return std::nullopt;
}

}  // namespace

SplitCommandLine TakeProgramOptions(const std::vector<std::string>& args) {
  SplitCommandLine split;
  bool options_ended = false;
  for (const std::string& arg : args) {
    if (!options_ended) {
      if (arg == "--") {
        options_ended = true;
        continue;
      }
      if (arg == "--demo") {
        split.options.demo = true;
        continue;
      }
      if (arg == "--help") {
        split.options.help = true;
        continue;
      }
      if (arg == "--version") {
        split.options.version = true;
        continue;
      }
      if (arg.size() > 1 && arg.front() == '-') {
        split.unknown_options.push_back(arg);
        continue;
      }
    }
    split.arguments.push_back(arg);
  }
  return split;
}

ParamCommandsType ReadCommandLine(const std::vector<std::string>& args, HostServices& host) {
  ParamCommandsType params;
  // The last name after the first file that is an existing file or no file yet.
  std::string new_or_existing_second;
  for (const std::string& arg : args) {
    // Only a whole word commands: a file called "converter.txt" or "exitgame.92p" is just a
    // file. A file that is itself called "send" is given as "./send".
    if (const auto command = CommandWord(arg)) {
      params.commands.Add(*command);
    } else if (IsExistingFile(arg)) {
      if (params.first_file.empty()) {
        params.first_file = arg;
      } else {
        params.second_file = arg;
        new_or_existing_second = arg;
      }
    } else if (!params.first_file.empty() && IsNewPath(arg)) {
      new_or_existing_second = arg;
    }
  }
  if (params.commands.Empty()) params.commands.Add(cmdSend);
  // "CONVERT notes.txt notes.92t" names the file to make, which need not exist yet.
  if (params.commands.Contains(cmdConvert)) params.second_file = new_or_existing_second;

  if ((params.commands.Contains(cmdConvert) || params.commands.Contains(cmdSend)) && !args.empty()) {
    if (params.first_file.empty()) {
      host.MessageBox(kNoValidFileText, MsgIcon::Error, MsgButtons::Ok);
    } else {
      params.CommandLineMode = true;
    }
  }
  return params;
}

}  // namespace vantora
