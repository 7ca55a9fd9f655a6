#include "wizard/command_line.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "link/host_services.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// Names and texts are single-byte characters; only ASCII letters change case.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool IsExistingFile(const std::string& argument) {
  if (argument.empty()) return false;
  std::error_code ignored;
  return fs::is_regular_file(argument, ignored);
}

// The folder part as given, then the entry's own name in upper case. Only the keyword search
// sees this: the file system tells case apart, so the file is opened under its real name.
std::string KeywordText(const std::string& file_name) {
  const auto slash = file_name.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  return file_name.substr(0, name_start) + Upper(file_name.substr(name_start));
}

constexpr std::array<std::pair<std::string_view, ParamCommand>, 4> kKeywords{{
    {"EXIT", cmdExit},
    {"VIEW", cmdView},
    {"SEND", cmdSend},
    {"CONVERT", cmdConvert},
}};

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
  for (const std::string& arg : args) {
    if (!IsExistingFile(arg)) {
      params.command_text += Upper(arg);
      continue;
    }
    params.command_text += KeywordText(arg);
    if (params.first_file.empty()) {
      params.first_file = arg;
    } else {
      params.second_file = arg;
    }
  }

  for (const auto& [word, command] : kKeywords) {
    if (params.command_text.find(word) != std::string::npos) params.commands.Add(command);
  }
  if (params.commands.Empty()) params.commands.Add(cmdSend);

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
