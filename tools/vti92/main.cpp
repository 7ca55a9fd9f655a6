// vti92: a virtual TI-92 on a pseudo-terminal, for trying the programs without a calculator.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "sim/pty_link.h"
#include "sim/virtual_ti92.h"

namespace {

constexpr const char* kUsage =
    "usage: vti92 --link PATH [--silent]\n"
    "       vti92 --help\n"
    "\n"
    "Runs a virtual TI-92 behind a pseudo-terminal and makes PATH a symbolic link to it,\n"
    "so a program can open PATH as its serial device. Serves until SIGINT or SIGTERM,\n"
    "then removes PATH.\n"
    "\n"
    "  --link PATH  where to create the link (a stale link left by an earlier run is replaced)\n"
    "  --silent     take every packet but answer none\n"
    "  --help       show this text\n";

struct Options {
  std::string link;
  bool silent = false;
  bool help = false;
};

std::optional<Options> Parse(int argc, char** argv) {
  Options options;
  bool have_link = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--silent") {
      options.silent = true;
    } else if (arg == "--link" && i + 1 < argc && !have_link) {
      options.link = argv[++i];
      have_link = true;
    } else if (arg.starts_with("--link=") && !have_link) {
      options.link = std::string(arg.substr(7));
      have_link = true;
    } else {
      return std::nullopt;
    }
  }
  if (options.help) return options;
  if (!have_link || options.link.empty()) return std::nullopt;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = Parse(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (options->help) {
    std::fputs(kUsage, stdout);
    return 0;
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
    vantora::sim::PtyLink link(options->link);
    vantora::sim::VirtualTi92 calculator;
    if (options->silent) {
      vantora::sim::Faults faults;
      faults.silent = true;
      calculator.SetFaults(faults);
    }
    {
      vantora::sim::SimCalculator running(link, calculator);
      std::printf("vti92: ready on %s (%s)\n", options->link.c_str(), link.SlavePath().c_str());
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
