#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantora {

struct CliSession;

// vantora-cli keys KEY...: sends each key to the calculator as if pressed on it, in order.
// Exit 0 when every key was acknowledged, 1 when the link failed (the message and how many
// keys went out on standard error).
int RunKeys(CliSession& session, const std::vector<std::string>& args);
// Throws CommandUsageError for a missing or unreadable KEY.
void CheckKeysArgs(const std::vector<std::string>& args);
// The key codes the arguments stand for; throws CommandUsageError like CheckKeysArgs.
std::vector<std::uint16_t> ParseKeys(const std::vector<std::string>& args);
const char* KeysCommandUsage();

}  // namespace vantora
