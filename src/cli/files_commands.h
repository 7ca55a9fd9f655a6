#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vantora {

// Commands about files on this computer; they need no cable.

// ls [FOLDER]: the file page's list of FOLDER (default: the current folder of the settings),
// one row per line: name, TAB, comment, TAB, type, TAB, size.
int RunLs(std::ostream& out, std::ostream& err, const std::vector<std::string>& args);

// info FILE...: a block per file with what the classifier found in it.
int RunInfo(std::ostream& out, std::ostream& err, const std::vector<std::string>& args);

// The lines these commands add to the usage text, in the "Commands:" layout.
std::string FilesCommandsUsage();

}  // namespace vantora
