/*
 * Turns the words of a `keys` command into 16-bit key codes and sends them over the link one by
 * one. ReadKey gives either a finished code or a table entry whose code depends on the keyboard.
 * CheckKeysArgs runs that reading without a model, so an unreadable word is refused before RunKeys
 * looks for the calculator; ParseKeys then repeats it with the model known and settles the names.
 * The code list is complete before the first key goes out, so a name the model lacks stops the
 * command with nothing typed.
 */
#include "cli/keys_command.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>
#include <variant>

#include "cli/escaped_text.h"
#include "cli/receive_commands.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/key_codes.h"
#include "protocol/remote_keypad.h"

namespace vantora {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

constexpr const char* kKeyHelp =
    "give a key code (1 to 65535, decimal or 0x hexadecimal), a single character or a key name "
    "(f1..f8, left, up, right, down, apps, home, sto, mode, clear, esc, enter, backspace, insert, delete; "
    "catlg on the TI-89 and TI-89 Titanium)";

// A key by name, with its code on each keyboard; 0 where that keyboard has no such key.
struct NamedKey {
  const char* name = "";
  std::uint16_t ti92 = 0;
  std::uint16_t ti89 = 0;
};

// Names must be in lower case, since FindNamedKey lowers the argument and compares exactly, and
// longer than one character, since ReadKey takes a single character as itself before looking here.
constexpr NamedKey kNamedKeys[] = {
    {"f1", key_code::kF1, key_code::kF1},
    {"f2", key_code::kF1 + 1, key_code::kF1 + 1},
    {"f3", key_code::kF1 + 2, key_code::kF1 + 2},
    {"f4", key_code::kF1 + 3, key_code::kF1 + 3},
    {"f5", key_code::kF1 + 4, key_code::kF1 + 4},
    {"f6", key_code::kF1 + 5, key_code::kF1 + 5},
    {"f7", key_code::kF1 + 6, key_code::kF1 + 6},
    {"f8", key_code::kF1 + 7, key_code::kF1 + 7},
    {"left", key_code::kLeft, key_code::kLeft},
    {"up", key_code::kUp, key_code::kUp},
    {"right", key_code::kRight, key_code::kRight},
    {"down", key_code::kDown, key_code::kDown},
    {"apps", key_code::kApps, key_code::kApps},
    {"home", key_code::kTi92Home, key_code::kTi89Home},
    {"sto", key_code::kSto, key_code::kSto},
    {"mode", key_code::kMode, key_code::kMode},
    {"clear", key_code::kClear, key_code::kClear},
    {"esc", key_code::kEsc, key_code::kEsc},
    {"enter", key_code::kEnter, key_code::kEnter},
    {"backspace", key_code::kBackspace, key_code::kBackspace},
    {"insert", key_code::kInsert, key_code::kInsert},
    {"delete", key_code::kDelete, key_code::kDelete},
    {"catlg", 0, key_code::kTi89Catalog},
};

// The pointer returned goes into the static table, so it stays valid after `arg` is gone; null
// means that no keyboard has such a name.
const NamedKey* FindNamedKey(const std::string& arg) {
  std::string lower = arg;
  // Taking each character as unsigned char matters: std::tolower is undefined for the negative
  // values a plain char can have.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const NamedKey& key : kNamedKeys) {
    if (lower == key.name) return &key;
  }
  return nullptr;
}

// Any family other than Ti89 reads the ti92 column. A result of 0 means the key is missing there,
// which callers have to check before sending.
std::uint16_t CodeOn(const NamedKey& key, KeyFamily family) { return family == KeyFamily::Ti89 ? key.ti89 : key.ti92; }

std::string NamesOn(KeyFamily family) {
  std::string names;
  for (const NamedKey& key : kNamedKeys) {
    // The f keys are shown once, as a range: f2 to f8 are skipped because their second character
    // is above '1', and f1 is written as "f1..f8" below. A new name starting with 'f' would be
    // caught by the same tests, so they would have to change with it.
    if (CodeOn(key, family) == 0 || (key.name[0] == 'f' && key.name[1] > '1')) continue;
    if (!names.empty()) names += ", ";
    names += key.name[0] == 'f' ? "f1..f8" : key.name;
  }
  return names;
}

// Takes the whole text or nothing: "268" and "0x10C" both give 268, while "12ab" stops before its
// end and gives no value. A bare "0x" is too short to count as hexadecimal and fails as a decimal
// number.
std::optional<std::uint16_t> KeyNumber(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string_view digits = hex ? std::string_view(text).substr(2) : std::string_view(text);
  unsigned long value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, error] = std::from_chars(digits.data(), end, value, hex ? 16 : 10);
  // The range is checked before the cast, which would otherwise cut 65537 down to 1. Zero is
  // refused too, as the key table uses it for a missing key.
  if (digits.empty() || error != std::errc() || ptr != end || value == 0 || value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// The code of a key argument, or the key's name when the code depends on the model.
std::variant<std::uint16_t, const NamedKey*> ReadKey(const std::string& arg) {
  // A single character is always the character, so "5" types the digit.
  if (arg.size() == 1) return CharacterCode(BuildCharKeyMap(), static_cast<std::uint8_t>(arg[0]));
  if (const NamedKey* named = FindNamedKey(arg)) return named;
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

// Gives one code for each argument, in the same order and with repeats kept, so "5 5 enter"
// becomes three codes.
std::vector<std::uint16_t> ParseKeys(const std::vector<std::string>& args, const CalcModel& model) {
  CheckKeysArgs(args);
  const KeyFamily family = KeyFamilyOf(model.kind);
  std::vector<std::uint16_t> codes;
  codes.reserve(args.size());
  for (const std::string& arg : args) {
    const auto key = ReadKey(arg);
    if (const auto* code = std::get_if<std::uint16_t>(&key)) {
      codes.push_back(*code);
      continue;
    }
    const NamedKey& named = *std::get<const NamedKey*>(key);
    const std::uint16_t code = CodeOn(named, family);
    // This is where "catlg" ends up on a model outside the Ti89 family: the name was readable, but
    // its ti92 column holds 0.
    if (code == 0) {
      throw CommandUsageError{"The " + std::string(model.name) + " has no key named \"" + named.name +
                              "\"; its key names are " + NamesOn(family) + "."};
    }
    codes.push_back(code);
  }
  return codes;
}

// The codes read here are dropped; only the exception ReadKey throws for an unreadable word
// counts.
void CheckKeysArgs(const std::vector<std::string>& args) {
  if (args.empty()) throw CommandUsageError{std::string("Name the keys to send: ") + kKeyHelp + "."};
  for (const std::string& arg : args) ReadKey(arg);
}

int RunKeys(CliSession& session, const std::vector<std::string>& args) {
  CheckKeysArgs(args);
  // The names mean the keys of the model on the link, known only once it has been found.
  FindModelIfPending(session);
  // Stays outside the try block below, so a name the model lacks reaches the caller as a usage
  // error, not as a failed transfer.
  const std::vector<std::uint16_t> codes = ParseKeys(args, ModelOf(session.link));
  TtiKeyLink link(session.link);
  SilentKeypadView view;
  RemoteKeypad keypad(link, session.host, view);
  std::size_t sent = 0;
  try {
    for (const std::uint16_t code : codes) {
      keypad.AddKey(code);
      // Counted only once AddKey has returned: if the third of five keys throws, the message says
      // 2 of 5.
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

// Unlike NamesOn, this lists f1 to f8 one by one and keeps catlg, because no model is known here.
void PrintKeyNames(std::ostream& out) {
  for (const NamedKey& key : kNamedKeys) out << key.name << '\n';
}

const char* KeysCommandUsage() {
  return "  keys KEY...        send keys as if pressed on the calculator, in order; KEY is a key code\n"
         "                     (268 or 0x10C), a single character (\"5\" is the digit), or a name:\n"
         "                     f1..f8, left, up, right, down, apps, home, sto, mode, clear, esc,\n"
         "                     enter, backspace, insert, delete; catlg on the TI-89 and TI-89 Titanium.\n"
         "                     A name sends the code of the model's own key\n";
}

}  // namespace vantora
