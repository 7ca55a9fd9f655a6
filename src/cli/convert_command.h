#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vantora {

// The usage lines of convert.
const char* ConvertCommandUsage();

// vantora-cli convert SRC DEST [--comment TEXT] [--replace-unknown]: turns the text file SRC
// into the TI-92 text file DEST. Without --comment the file is dated. A text with characters
// the calculator does not have is refused (exit 1, the characters listed) unless
// --replace-unknown writes "?" in their place. The finish report goes to `out` when the
// file was written, to `err` otherwise. Exit 0 when written, 1 otherwise; CommandUsageError
// for arguments it cannot use. Needs no cable.
int RunConvert(std::ostream& out, std::ostream& err, const std::vector<std::string>& args);

}  // namespace vantora
