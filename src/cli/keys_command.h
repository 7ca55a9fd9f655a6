#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vantora {

struct CalcModel;
struct CliSession;

// vantora-cli keys KEY...: sends each key to the calculator as if pressed on it, in order.
// A key name sends the code of the model's own key. Exit 0 when every key was acknowledged,
// 1 when the link failed (the message and how many keys went out on standard error), 2 when
// a name is no key of the model (nothing is sent).
int RunKeys(CliSession& session, const std::vector<std::string>& args);
// Throws CommandUsageError for a missing or unreadable KEY, whatever the model: a name is
// taken here if any model has the key.
void CheckKeysArgs(const std::vector<std::string>& args);
// The key codes the arguments stand for on `model`; throws CommandUsageError like
// CheckKeysArgs, and for a name the model has no key for.
std::vector<std::uint16_t> ParseKeys(const std::vector<std::string>& args, const CalcModel& model);
const char* KeysCommandUsage();
// Every key name `keys` takes on some model, one a line: what shell completion offers.
void PrintKeyNames(std::ostream& out);

}  // namespace vantora
