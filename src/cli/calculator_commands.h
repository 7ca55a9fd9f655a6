#pragma once

#include <string>
#include <vector>

namespace vantora {

struct CliSession;

// vantora-cli version: the model, its OS and boot versions, hardware id and battery (a TI-92:
// its ROM version). Exit 0 when the calculator answered.
int RunVersion(CliSession& session, const std::vector<std::string>& args);
// vantora-cli idlist: the ID list of a Flash model.
int RunIdList(CliSession& session, const std::vector<std::string>& args);
// vantora-cli clock [--set now|"YYYY-MM-DD HH:MM:SS"]: prints or sets a Flash model's clock.
int RunClock(CliSession& session, const std::vector<std::string>& args);
// vantora-cli getapp NAME -o FILE: a Flash application into a Flash file.
int RunGetApp(CliSession& session, const std::vector<std::string>& args);
// Throws CommandUsageError for arguments the command cannot use.
void CheckCalculatorCommandArgs(const std::string& command, const std::vector<std::string>& args);
const char* CalculatorCommandsUsage();

}  // namespace vantora
