#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vantora {

class HostServices;

enum ParamCommand : std::uint8_t { cmdSend = 1, cmdConvert = 2, cmdExit = 3, cmdView = 4 };

// A set of small command numbers (0..15), one bit each.
class CommandSet {
 public:
  CommandSet() = default;
  CommandSet(std::initializer_list<ParamCommand> commands) {
    for (ParamCommand command : commands) Add(command);
  }
  bool Contains(ParamCommand command) const { return (bits_ & Bit(command)) != 0; }
  void Add(ParamCommand command) { bits_ = static_cast<std::uint16_t>(bits_ | Bit(command)); }
  void Clear() { bits_ = 0; }
  bool Empty() const { return bits_ == 0; }
  friend bool operator==(const CommandSet&, const CommandSet&) = default;

 private:
  static std::uint16_t Bit(ParamCommand command) {
    return static_cast<std::uint16_t>(1U << (static_cast<unsigned>(command) & 15U));
  }
  std::uint16_t bits_ = 0;
};

// The parsed command line.
struct ParamCommandsType {
  CommandSet commands;
  // Names of existing files exactly as they can be opened (never case-changed); with CONVERT
  // the second may also be a file still to be made.
  std::string first_file;
  std::string second_file;
  // A command-line task runs: auto-advance is forced without waiting.
  bool CommandLineMode = false;
};

inline constexpr const char* kNoValidFileText = "No valid file entered as parameter!";

// The program's own "--" options, taken out ahead of the command words.
struct ProgramOptions {
  bool demo = false;
  bool help = false;
  bool version = false;
};

struct SplitCommandLine {
  ProgramOptions options;
  // Everything else, in order.
  std::vector<std::string> arguments;
  // Other words that begin with "-" ahead of "--": a usage error.
  std::vector<std::string> unknown_options;
};

// Takes out "--demo", "--help" and "--version" wherever they stand. A lone "--" ends the
// options: it is dropped and everything after it is an argument (a file named "-x" goes there).
SplitCommandLine TakeProgramOptions(const std::vector<std::string>& args);

// Reads the command words and file names (arguments without the program's name). A command
// word is a whole argument in any case; other arguments that are no existing file are ignored. Shows
// kNoValidFileText when SEND or CONVERT applies to arguments of which none is an existing file.
ParamCommandsType ReadCommandLine(const std::vector<std::string>& args, HostServices& host);

}  // namespace vantora
