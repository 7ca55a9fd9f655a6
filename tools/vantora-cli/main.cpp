#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/cli_options.h"
#include "version.h"

namespace {

// --version before any command, unless --help asks for the usage; a bad command line is
// left to RunCli, which says what is wrong.
bool VersionWanted(const std::vector<std::string>& args) {
  try {
    const vantora::CliOptions options = vantora::ParseCliOptions(args);
    return options.version && !options.help;
  } catch (const vantora::CliUsageError&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (VersionWanted(args)) {
    std::cout << "vantora-cli " << vantora::kVersion << "\n";
    return 0;
  }
  return vantora::RunCli(args, std::cout, std::cerr);
}
