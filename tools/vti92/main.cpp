// vti92: a virtual calculator of the TI-92 family on a pseudo-terminal, for trying the programs
// without a calculator.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sim/pty_link.h"
#include "sim/sim_dump.h"
#include "sim/sim_files.h"
#include "sim/virtual_ti92.h"
#include "version.h"

namespace {

constexpr const char* kUsage =
    "Usage: vti92 --link PATH [--silent] [--model MODEL] [--load FILE]... [--rom TEXT]\n"
    "             [--os VERSION] [--screen FILE] [--backup FILE] [--baud N] [--dump-dir DIR]\n"
    "             [--current-folder NAME] [--busy] [--memory-size N] [--lock FOLDER\\NAME]...\n"
    "             [--archive FOLDER\\NAME]... [--app NAME]... [--app-file FILE]... [--low-battery]\n"
    "             [--boot-mode] [--next-os VERSION] [--id TEXT] [--clock \"YYYY-MM-DD HH:MM:SS\"]\n"
    "             [--bad-screen-checksum] [--announce-type N] [--endless-backup]\n"
    "       vti92 --help | --version\n"
    "\n"
    "Runs a virtual calculator of the TI-92 family behind a pseudo-terminal and makes PATH a\n"
    "symbolic link to it, so a program can open PATH as its serial device. Serves until SIGINT\n"
    "or SIGTERM, then removes PATH.\n"
    "\n"
    "  --link PATH    where to create the link (a stale link left by an earlier run is replaced)\n"
    "  --model MODEL  the calculator: ti92 (TI-92, the default), ti92p (TI-92 Plus), v200\n"
    "                 (Voyage 200), ti89 (TI-89) or ti89t (TI-89 Titanium); the last four are\n"
    "                 the Flash models\n"
    "  --silent       take every packet but answer none\n"
    "  --load FILE    put the variables of a variable or group file of the family (.92x, .89x,\n"
    "                 .9xx, .v2x) on the calculator, each into its folder (the file's folder\n"
    "                 entries, else its default folder, else \"main\"), locked or archived as the\n"
    "                 file says; may be given more than once\n"
    "  --rom TEXT     TI-92: the ROM version the calculator reports (default 2.01)\n"
    "  --os VERSION   Flash models: the OS version, as 2.09 (the default); before 2.08 the\n"
    "                 version request goes unanswered and applications are listed as folders\n"
    "  --screen FILE  what the screen shows: 3840 raw bytes, or a 240 x 128 PBM (P1, P4) or\n"
    "                 uncompressed BMP (1, 24 or 32 bits per pixel); dark pixels are set\n"
    "  --backup FILE  TI-92: a .92b backup file whose memory image the calculator sends as its\n"
    "                 backup\n"
    "  --baud N       send no faster than a line of N baud (10 bits a byte); default unpaced\n"
    "  --dump-dir DIR keep DIR in step with what the calculator holds: every variable as\n"
    "                 DIR/folder/name.92x (.89x, .9xx, .v2x on the other models; .92g and so\n"
    "                 on for a type without an extension of its own) and the last backup\n"
    "                 received as DIR/backup.92b, written at start and then, as variables and\n"
    "                 backups arrive, only the files that changed\n"
    "  --current-folder NAME\n"
    "                 the folder that variables named without a folder go to and are taken\n"
    "                 from (default main)\n"
    "  --busy         answer every ready check as a busy calculator does\n"
    "  --memory-size N\n"
    "                 room for N bytes of variables (each counted as its data + 2); a variable\n"
    "                 that would not fit is refused as out of memory\n"
    "  --lock FOLDER\\NAME\n"
    "                 refuse a variable of this name sent to the calculator, as a locked one\n"
    "                 is (a Flash model lists it as locked); may be given more than once\n"
    "  --archive FOLDER\\NAME\n"
    "                 a loaded variable is archived; may be given more than once\n"
    "  --app NAME     Flash models: hold a Flash application of this name; may be given more\n"
    "                 than once\n"
    "  --app-file FILE\n"
    "                 Flash models: hold the applications of a Flash file for this model\n"
    "                 (.89k, .9xk, .v2k), which it sends when asked; may be given more than once\n"
    "  --low-battery  Flash models: the version reply says the batteries are low\n"
    "  --boot-mode    Flash models: start waiting for an OS, as after a failed upgrade: nothing\n"
    "                 but an OS transfer is answered until a whole OS has come\n"
    "  --next-os VERSION\n"
    "                 Flash models: the OS version a whole OS sent in gives (the version is in\n"
    "                 the file's header, which is not sent); without it the version stays\n"
    "  --id TEXT      Flash models: the text of the ID list (default a made-up one per model)\n"
    "  --clock \"YYYY-MM-DD HH:MM:SS\"\n"
    "                 Flash models: what the clock shows (it does not run); the clock is read\n"
    "                 and set over the link from OS 2.08 on\n"
    "  --bad-screen-checksum\n"
    "                 send screen dumps with a checksum that does not match, as some\n"
    "                 calculators do\n"
    "  --announce-type N\n"
    "                 announce every variable asked for as type N (0 to 255, decimal or 0x..),\n"
    "                 whatever its own type, as a misbehaving calculator could\n"
    "  --endless-backup\n"
    "                 TI-92: after the memory image, send empty backup blocks without end\n"
    "  --help         show this text\n"
    "  --version      show the version\n";

constexpr long kMaxBaud = 10'000'000;

struct Options {
  std::string link;
  bool silent = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> loads;
  std::optional<std::string> rom;
  std::optional<std::string> screen;
  std::optional<std::string> backup;
  std::optional<int> baud;
  std::optional<std::string> dump_dir;
  std::optional<std::string> current_folder;
  bool busy = false;
  std::optional<std::size_t> memory_size;
  std::vector<std::string> locks;
  bool bad_screen_checksum = false;
  std::optional<std::uint8_t> announce_type;
  bool endless_backup = false;
  vantora::sim::CalcModel model = vantora::sim::CalcModel::Ti92;
  bool have_model = false;
  std::optional<std::string> os;
  std::vector<std::string> archives;
  std::vector<std::string> apps;
  std::vector<std::string> app_files;
  bool low_battery = false;
  bool boot_mode = false;
  std::optional<std::string> next_os;
  std::optional<std::string> id;
  std::optional<vantora::sim::CalcClock> clock;
  std::string clock_text;
};


// 1 to 8 characters, no backslash: what the calculator takes as a folder or variable name.
bool IsCalcName(std::string_view text) {
  return !text.empty() && text.size() <= 8 && text.find('\\') == std::string_view::npos;
}

// FOLDER\NAME with both parts calculator names.
bool IsFullName(std::string_view text) {
  const std::size_t backslash = text.find('\\');
  return backslash != std::string_view::npos && IsCalcName(text.substr(0, backslash)) &&
         IsCalcName(text.substr(backslash + 1));
}

// "YYYY-MM-DD HH:MM:SS"; the calculator checks the ranges.
std::optional<vantora::sim::CalcClock> ParseClock(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t count, unsigned& out) {
    const char* begin = text.data() + at;
    const auto [end, error] = std::from_chars(begin, begin + count, out);
    return error == std::errc() && end == begin + count;
  };
  unsigned year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hours) ||
      !number(14, 2, minutes) || !number(17, 2, seconds)) {
    return std::nullopt;
  }
  vantora::sim::CalcClock clock;
  clock.year = static_cast<std::uint16_t>(year);
  clock.month = static_cast<std::uint8_t>(month);
  clock.day = static_cast<std::uint8_t>(day);
  clock.hours = static_cast<std::uint8_t>(hours);
  clock.minutes = static_cast<std::uint8_t>(minutes);
  clock.seconds = static_cast<std::uint8_t>(seconds);
  return clock;
}

// A whole number of bytes, at most 16 MiB.
std::optional<std::uint8_t> ParseTypeCode(std::string_view text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) text.remove_prefix(2);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, hex ? 16 : 10);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::optional<std::size_t> ParseMemorySize(std::string_view text) {
  constexpr unsigned long kLargest = 16UL << 20;
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > kLargest) return std::nullopt;
  return static_cast<std::size_t>(value);
}

// A whole number from 1 to kMaxBaud.
std::optional<int> ParseBaud(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxBaud) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// A command line that cannot be used; the text names the word and what was expected.
struct UsageError {
  std::string message;
};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

Options Parse(int argc, char** argv) {
  Options options;
  bool have_link = false;
  std::string value;
  int i = 1;
  // "--name VALUE" or "--name=VALUE" into value; false when arg is another option.
  const auto take = [&](std::string_view arg, std::string_view name) {
    if (arg == name) {
      if (i + 1 >= argc) throw UsageError{std::string(name) + " needs a value"};
      value = argv[++i];
      return true;
    }
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
      value = std::string(arg.substr(name.size() + 1));
      return true;
    }
    return false;
  };
  const auto twice = [](std::string_view name) { return UsageError{std::string(name) + " may be given only once"}; };
  // An option that may be given once.
  const auto once = [&](std::optional<std::string>& slot, std::string_view name) {
    if (slot) throw twice(name);
    slot = value;
  };
  const auto calc_name = [&](std::string_view name) {
    if (!IsCalcName(value)) {
      throw UsageError{std::string(name) + " wants a name of 1 to 8 characters without a backslash, not " +
                       Quoted(value)};
    }
  };
  const auto full_name = [&](std::string_view name) {
    if (!IsFullName(value)) throw UsageError{std::string(name) + " wants FOLDER\\NAME, not " + Quoted(value)};
  };
  const auto not_empty = [&](std::string_view name) {
    if (value.empty()) throw UsageError{std::string(name) + " needs a file name"};
  };
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--silent") {
      options.silent = true;
    } else if (arg == "--busy") {
      options.busy = true;
    } else if (arg == "--endless-backup") {
      options.endless_backup = true;
    } else if (take(arg, "--announce-type")) {
      if (options.announce_type) throw twice("--announce-type");
      options.announce_type = ParseTypeCode(value);
      if (!options.announce_type) {
        throw UsageError{"--announce-type wants a type code from 0 to 255 (decimal or 0x..), not " + Quoted(value)};
      }
    } else if (arg == "--bad-screen-checksum") {
      options.bad_screen_checksum = true;
    } else if (take(arg, "--current-folder")) {
      calc_name("--current-folder");
      once(options.current_folder, "--current-folder");
    } else if (take(arg, "--memory-size")) {
      if (options.memory_size) throw twice("--memory-size");
      options.memory_size = ParseMemorySize(value);
      if (!options.memory_size) {
        throw UsageError{"--memory-size wants a number of bytes from 0 to 16777216, not " + Quoted(value)};
      }
    } else if (take(arg, "--lock")) {
      full_name("--lock");
      options.locks.push_back(value);
    } else if (take(arg, "--archive")) {
      full_name("--archive");
      options.archives.push_back(value);
    } else if (take(arg, "--app-file")) {
      not_empty("--app-file");
      options.app_files.push_back(value);
    } else if (take(arg, "--app")) {
      calc_name("--app");
      options.apps.push_back(value);
    } else if (arg == "--low-battery") {
      options.low_battery = true;
    } else if (arg == "--boot-mode") {
      options.boot_mode = true;
    } else if (take(arg, "--next-os")) {
      once(options.next_os, "--next-os");
    } else if (take(arg, "--id")) {
      once(options.id, "--id");
    } else if (take(arg, "--clock")) {
      if (options.clock) throw twice("--clock");
      options.clock = ParseClock(value);
      options.clock_text = value;
      if (!options.clock) throw UsageError{"--clock wants \"YYYY-MM-DD HH:MM:SS\", not " + Quoted(value)};
    } else if (take(arg, "--model")) {
      if (options.have_model) throw twice("--model");
      const std::optional<vantora::sim::CalcModel> model = vantora::sim::ModelFromOption(value);
      if (!model) throw UsageError{"--model is ti92, ti92p, v200, ti89 or ti89t, not " + Quoted(value)};
      options.model = *model;
      options.have_model = true;
    } else if (take(arg, "--os")) {
      once(options.os, "--os");
    } else if (take(arg, "--link")) {
      if (have_link) throw twice("--link");
      if (value.empty()) throw UsageError{"--link needs a path"};
      options.link = value;
      have_link = true;
    } else if (take(arg, "--load")) {
      not_empty("--load");
      options.loads.push_back(value);
    } else if (take(arg, "--rom")) {
      once(options.rom, "--rom");
    } else if (take(arg, "--screen")) {
      once(options.screen, "--screen");
    } else if (take(arg, "--backup")) {
      once(options.backup, "--backup");
    } else if (take(arg, "--dump-dir")) {
      if (value.empty()) throw UsageError{"--dump-dir needs a folder"};
      once(options.dump_dir, "--dump-dir");
    } else if (take(arg, "--baud")) {
      if (options.baud) throw twice("--baud");
      options.baud = ParseBaud(value);
      if (!options.baud) {
        throw UsageError{"--baud wants a whole number from 1 to " + std::to_string(kMaxBaud) + ", not " + Quoted(value)};
      }
    } else if (arg.starts_with("-")) {
      throw UsageError{"unknown option " + Quoted(arg)};
    } else {
      throw UsageError{"unexpected argument " + Quoted(arg) + "; vti92 takes options only"};
    }
  }
  if (options.help || options.version) return options;
  if (!have_link) throw UsageError{"--link PATH is needed: where to make the calculator's serial device"};
  return options;
}

// Everything the options put on the calculator; throws SimError on a bad file.
void Prepare(const Options& options, vantora::sim::VirtualTi92& calculator) {
  for (const std::string& file : options.loads) calculator.LoadFile(file);
  if (options.os) calculator.SetOsVersion(*options.os);
  for (const std::string& app : options.apps) calculator.AddApplication(app);
  for (const std::string& file : options.app_files) {
    for (vantora::sim::SimApplication& app :
         vantora::sim::ReadFlashApplications(file, vantora::sim::InfoOf(options.model).calc_id)) {
      calculator.AddApplication(app.name, std::move(app.data));
    }
  }
  calculator.SetBatteryLow(options.low_battery);
  if (options.next_os) calculator.SetNextOsVersion(*options.next_os);
  if (options.id) calculator.SetIdList(*options.id);
  if (options.clock) {
    try {
      calculator.SetClock(*options.clock);
    } catch (const vantora::sim::SimError& error) {
      throw vantora::sim::SimError("--clock " + options.clock_text + ": " + error.what());
    }
  }
  calculator.SetBootMode(options.boot_mode);
  if (options.rom) {
    if (options.rom->size() > 255) throw vantora::sim::SimError("--rom: at most 255 characters");
    calculator.SetRomVersion(*options.rom);
  }
  if (options.screen) calculator.SetScreen(vantora::sim::ReadScreenFile(*options.screen));
  if (options.backup) calculator.LoadBackupFile(*options.backup);
  if (options.baud) calculator.SetBaud(*options.baud);
  if (options.current_folder) calculator.SetCurrentFolder(*options.current_folder);
  if (options.memory_size) calculator.SetMemorySize(*options.memory_size);
  for (const std::string& lock : options.locks) {
    const std::size_t backslash = lock.find('\\');
    calculator.LockVariable(lock.substr(0, backslash), lock.substr(backslash + 1));
  }
  for (const std::string& archive : options.archives) {
    const std::size_t backslash = archive.find('\\');
    try {
      calculator.SetAttribute(archive.substr(0, backslash), archive.substr(backslash + 1),
                              vantora::sim::VarAttribute::Archived);
    } catch (const vantora::sim::SimError&) {
      throw vantora::sim::SimError("--archive " + archive + ": no such variable was loaded");
    }
  }
  vantora::sim::Faults faults;
  faults.silent = options.silent;
  faults.busy = options.busy;
  faults.bad_screen_checksum = options.bad_screen_checksum;
  faults.endless_backup = options.endless_backup;
  faults.variable_type = options.announce_type;
  calculator.SetFaults(faults);
}

// An option that the chosen model has no use for; nullptr when all fit.
const char* MisplacedOption(const Options& options) {
  if (vantora::sim::InfoOf(options.model).flash) {
    if (options.rom) return "--rom is for the TI-92; a Flash model has --os";
    if (options.backup) return "--backup is for the TI-92: a Flash model has no memory image";
    if (options.endless_backup) return "--endless-backup is for the TI-92: a Flash model has no memory image";
    return nullptr;
  }
  if (options.os) return "--os is for the Flash models (ti92p, v200, ti89, ti89t); the TI-92 has --rom";
  if (!options.apps.empty()) return "--app is for the Flash models (ti92p, v200, ti89, ti89t)";
  if (!options.app_files.empty()) return "--app-file is for the Flash models (ti92p, v200, ti89, ti89t)";
  if (options.low_battery) return "--low-battery is for the Flash models (ti92p, v200, ti89, ti89t)";
  if (options.boot_mode) return "--boot-mode is for the Flash models (ti92p, v200, ti89, ti89t)";
  if (options.next_os) return "--next-os is for the Flash models (ti92p, v200, ti89, ti89t)";
  if (options.id) return "--id is for the Flash models (ti92p, v200, ti89, ti89t)";
  if (options.clock) return "--clock is for the Flash models (ti92p, v200, ti89, ti89t)";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options;
  try {
    options = Parse(argc, argv);
  } catch (const UsageError& usage) {
    // One line, so that what is wrong stays in sight.
    std::fprintf(stderr, "vti92: %s\nTry 'vti92 --help'.\n", usage.message.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options->version) {
    std::printf("vti92 %s\n", vantora::kVersion);
    return 0;
  }
  if (const char* misplaced = MisplacedOption(*options)) {
    std::fprintf(stderr, "vti92: %s\nTry 'vti92 --help'.\n", misplaced);
    return 2;
  }

  // Blocked before any thread starts, so every thread inherits the mask and the
  // signals wait for sigwait below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  if (const int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0) {
    std::fprintf(stderr, "vti92: cannot block signals: %s\n", std::strerror(error));
    return 1;
  }

  try {
    // Files first, so a bad one leaves no link behind.
    vantora::sim::VirtualTi92 calculator(options->model);
    Prepare(*options, calculator);
    std::unique_ptr<vantora::sim::MemoryDump> dump;
    if (options->dump_dir) {
      dump = std::make_unique<vantora::sim::MemoryDump>(*options->dump_dir, options->model);
      const auto write = [&calculator, &dump] {
        try {
          dump->Write(calculator.Variables(), calculator.LastRestoredBackup(), calculator.RomVersion());
        } catch (const std::exception& error) {
          // The calculator goes on serving; only the picture of it is stale.
          std::fprintf(stderr, "vti92: %s\n", error.what());
        }
      };
      write();
      calculator.SetMemoryChangedCallback(write);
    }
    vantora::sim::PtyLink link(options->link);
    {
      vantora::sim::SimCalculator running(link, calculator);
      const vantora::sim::ModelInfo& model = vantora::sim::InfoOf(options->model);
      std::string version = model.flash ? "OS " + calculator.OsVersion() : "ROM " + calculator.RomVersion();
      if (calculator.InBootMode()) version += ", waiting for an OS";
      std::printf("vti92: ready on %s (%s): %s, %s\n", options->link.c_str(), link.SlavePath().c_str(),
                  std::string(model.name).c_str(), version.c_str());
      std::fflush(stdout);
      int received = 0;
      while (sigwait(&signals, &received) != 0) {
      }
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vti92: %s\n", error.what());
    return 1;
  }
}
