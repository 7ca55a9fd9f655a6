#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "protocol/send_job.h"

namespace vantora {

struct CliSession;

// Asks the Fargo libraries question on a terminal: y(es), n(o), a(lways yes), (ne)v(er).
// End of input answers as the dialog's close box does: no, ask again.
class TerminalLibraryQuestion final : public LibraryQuestion {
 public:
  TerminalLibraryQuestion(std::istream& in, std::ostream& prompt) : in_(in), prompt_(prompt) {}
  int AskFargoLibraries(const std::string& caption) override;

 private:
  std::istream& in_;
  std::ostream& prompt_;
};

// vantora-cli send FILE... [--libs ask|yes|no]: the send job over the files. The library folders
// and "Autocollect Libraries" come from the settings store. Exit 0 when every file was sent,
// 1 otherwise (the error and the finish line on standard error).
int RunSend(CliSession& session, const std::vector<std::string>& args);
// Throws CommandUsageError when no file is named or --libs has no usable value.
void CheckSendArgs(const std::vector<std::string>& args);
// vantora-cli restore FILE [--yes] [--save-first OUT] [--force]: replaces the calculator's
// memory with a backup, after the person confirms (on a terminal, or --yes). Exit 0 when the
// whole backup went, 1 otherwise; without --yes and a terminal to ask on, a usage error.
int RunRestore(CliSession& session, const std::vector<std::string>& args);
void CheckRestoreArgs(const std::vector<std::string>& args);
const char* SendCommandUsage();

}  // namespace vantora
