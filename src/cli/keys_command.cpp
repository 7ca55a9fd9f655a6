#include "cli/keys_command.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include "cli/escaped_text.h"
#include "cli/receive_commands.h"
#include "link/tti92.h"
#include "protocol/remote_keypad.h"

namespace vantora {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

constexpr const char* kKeyHelp =
    "give a key code (1 to 65535, decimal or 0x hexadecimal), a single character or a key name "
    "(f1..f8, left, up, right, down, apps, sto, mode, clear, esc, backspace, insert, delete)";

// The names stand for the PC keys the keypad window maps, so they send what those keys send.
std::optional<std::uint16_t> NamedKey(const std::string& name) {
  static constexpr std::pair<const char*, VirtualKey> kKeys[] = {
      {"f1", VirtualKey::F1},       {"f2", VirtualKey::F2},          {"f3", VirtualKey::F3},
      {"f4", VirtualKey::F4},       {"f5", VirtualKey::F5},          {"f6", VirtualKey::F6},
      {"f7", VirtualKey::F7},       {"f8", VirtualKey::F8},          {"left", VirtualKey::Left},
      {"up", VirtualKey::Up},       {"right", VirtualKey::Right},    {"down", VirtualKey::Down},
      {"apps", VirtualKey::Home},   {"sto", VirtualKey::End},        {"mode", VirtualKey::PageUp},
      {"clear", VirtualKey::PageDown}, {"insert", VirtualKey::Insert}, {"delete", VirtualKey::Delete}};
  static constexpr std::pair<const char*, std::uint8_t> kCharacters[] = {{"esc", 27}, {"backspace", 8}};
  for (const auto& [key_name, key] : kKeys) {
    if (name == key_name) return BuildVirtualKeyMap()[static_cast<std::size_t>(key)];
  }
  for (const auto& [key_name, character] : kCharacters) {
    if (name == key_name) return CharacterCode(BuildCharKeyMap(), character);
  }
  return std::nullopt;
}

std::optional<std::uint16_t> KeyNumber(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string_view digits = hex ? std::string_view(text).substr(2) : std::string_view(text);
  unsigned long value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, error] = std::from_chars(digits.data(), end, value, hex ? 16 : 10);
  if (digits.empty() || error != std::errc() || ptr != end || value == 0 || value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::uint16_t ParseKey(const std::string& arg) {
  // A single character is always the character, so "5" types the digit.
  if (arg.size() == 1) return CharacterCode(BuildCharKeyMap(), static_cast<std::uint8_t>(arg[0]));
  std::string lower = arg;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (const auto named = NamedKey(lower)) return *named;
  if (const auto number = KeyNumber(arg)) return *number;
  throw CommandUsageError{"Cannot read the key \"" + arg + "\": " + kKeyHelp + "."};
}

// The command line has no window: nothing to show, and with one key queued at a time the
// queue never fills.
class SilentKeypadView final : public RemoteKeypadView {
 public:
  void SetStatusText(const std::string& /*text*/) override {}
  void HideWindow() override {}
  void KeyRefused(std::uint16_t /*code*/) override {}
};

}  // namespace

std::vector<std::uint16_t> ParseKeys(const std::vector<std::string>& args) {
  if (args.empty()) throw CommandUsageError{std::string("Name the keys to send: ") + kKeyHelp + "."};
  std::vector<std::uint16_t> codes;
  codes.reserve(args.size());
  for (const std::string& arg : args) codes.push_back(ParseKey(arg));
  return codes;
}

void CheckKeysArgs(const std::vector<std::string>& args) { ParseKeys(args); }

int RunKeys(CliSession& session, const std::vector<std::string>& args) {
  const std::vector<std::uint16_t> codes = ParseKeys(args);
  FindModelIfPending(session);
  TtiKeyLink link(session.link);
  SilentKeypadView view;
  RemoteKeypad keypad(link, session.host, view);
  std::size_t sent = 0;
  try {
    for (const std::uint16_t code : codes) {
      keypad.AddKey(code);
      ++sent;
    }
  } catch (const std::exception& error) {
    session.err << TerminalText(error.what()) << '\n'
                << sent << " of " << codes.size() << " key(s) sent.\n";
    return kFailed;
  }
  session.out << sent << " key(s) sent.\n";
  return kOk;
}

const char* KeysCommandUsage() {
  return "  keys KEY...        send keys as if pressed on the calculator, in order; KEY is a key code\n"
         "                     (268 or 0x10C), a single character (\"5\" is the digit), or a name:\n"
         "                     f1..f8, left, up, right, down, apps, sto, mode, clear, esc, backspace,\n"
         "                     insert, delete\n";
}

}  // namespace vantora
