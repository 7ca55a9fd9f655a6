#pragma once

#include <string>
#include <vector>

namespace vantora {

struct CliSession;

// vantora-cli os FILE [--yes] [--force] [--boot-mode]: upgrades a Flash model's operating
// system after checking the file against the calculator and the batteries, and after the
// person confirms (on a terminal, or --yes). --boot-mode sends to a calculator that waits for
// an OS (no ready check; the model must be set with --model). Exit 0 when the whole OS went.
int RunOs(CliSession& session, const std::vector<std::string>& args);
// Throws CommandUsageError for unusable arguments, and when nobody can be asked and --yes is
// missing.
void CheckOsArgs(const std::vector<std::string>& args);
const char* OsCommandUsage();

}  // namespace vantora
