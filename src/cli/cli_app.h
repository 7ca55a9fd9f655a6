#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vantora {

// Runs vantora-cli with the arguments after the program name; returns the exit status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vantora
