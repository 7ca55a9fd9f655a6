#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "protocol/model_detection.h"

namespace vantora {

class TTI92;
class HostServices;

// What every command of the command line gets.
struct CliSession {
  TTI92& link;
  HostServices& host;
  std::ostream& out;
  std::ostream& err;
  bool terminal;  // standard error is a terminal: show progress
  // What the first ready check found (model "auto"); null when the model was set.
  const std::optional<FoundModel>* found = nullptr;
  // Who set the model, for the messages that name it ("--model", "the settings"); empty with "auto".
  std::string model_set_by{};
};

// For exchanges that start without a ready check (screenshots, keys): they carry the model's
// machine id, so a model still to be found is found first.
void FindModelIfPending(CliSession& session);

// Thrown for arguments a command cannot use; the text says what is wrong.
struct CommandUsageError {
  std::string message;
};

// Checks a command's arguments before the cable is opened; throws CommandUsageError.
void CheckCommandArgs(const std::string& command, const std::vector<std::string>& args);

int RunReady(CliSession& session, const std::vector<std::string>& args);
int RunDir(CliSession& session, const std::vector<std::string>& args);
int RunGet(CliSession& session, const std::vector<std::string>& args);
int RunRomVer(CliSession& session, const std::vector<std::string>& args);
int RunBackup(CliSession& session, const std::vector<std::string>& args);
// A Flash model's backup: every variable it lists, into the group file `output`.
int ReceiveGroupBackup(CliSession& session, const std::string& output, const std::optional<std::string>& comment);
int RunScreenshot(CliSession& session, const std::vector<std::string>& args);

}  // namespace vantora
