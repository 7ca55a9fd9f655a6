#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vantora {

// vantora-cli view FILE [-o IMAGE]: prints the lines of the text variable of FILE, or writes
// its picture variable as BMP or PNG (by IMAGE's extension). Usage problems throw
// CommandUsageError; other failures are told on `err` with exit status 1.
int RunView(std::ostream& out, std::ostream& err, const std::vector<std::string>& args);

// The usage lines of the command, for the program's usage text.
const char* ViewCommandUsage();

}  // namespace vantora
