// The command lines of both front ends: any arguments give options or a usage error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "fuzz_support.h"
#include "wizard/command_line.h"

using namespace vantora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Arguments are separated by zero bytes, as in a process's argument block.
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size && args.size() <= 32; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  const SplitCommandLine split = TakeProgramOptions(args);
  if (split.arguments.size() > args.size()) std::abort();
  fuzz::VirtualHost host;
  const ParamCommandsType params = ReadCommandLine(split.arguments, host);
  (void)params;
  try {
    const CliOptions options = ParseCliOptions(args);
    (void)options;
  } catch (const CliUsageError&) {
  }
  return 0;
}
