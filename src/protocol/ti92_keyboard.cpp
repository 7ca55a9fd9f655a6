#include "protocol/ti92_keyboard.h"

#include <array>

namespace vantora {

namespace {

constexpr std::uint16_t kSecondOffset = 0x1000;
constexpr std::uint16_t kDiamondOffset = 0x2000;
constexpr std::uint16_t kShiftOffset = 0x4000;

constexpr Ti92Key Letter(std::string_view label) {
  return {label, static_cast<std::uint16_t>(label[0] - 'A' + 'a'), std::nullopt};
}
constexpr Ti92Key Digit(std::string_view label) { return {label, static_cast<std::uint16_t>(label[0]), std::nullopt}; }

constexpr std::array<Ti92Key, 8> kFunctionRow{{{"F1", 0x10C, {}}, {"F2", 0x10D, {}}, {"F3", 0x10E, {}},
                                               {"F4", 0x10F, {}}, {"F5", 0x110, {}}, {"F6", 0x111, {}},
                                               {"F7", 0x112, {}}, {"F8", 0x113, {}}}};
constexpr std::array<Ti92Key, 9> kCommandRow{{{"2nd", 0, Ti92Modifier::Second},
                                              {"\u25C6", 0, Ti92Modifier::Diamond},
                                              {"\u21E7", 0, Ti92Modifier::Shift},
                                              {"ESC", 0x108, {}},
                                              {"APPS", 0x109, {}},
                                              {"MODE", 0x10A, {}},
                                              {"CLEAR", 0x107, {}},
                                              {"\u2190 BS", 0x101, {}},
                                              {"STO\u25B8", 0x102, {}}}};
constexpr std::array<Ti92Key, 10> kTopLetters{{Letter("Q"), Letter("W"), Letter("E"), Letter("R"), Letter("T"),
                                               Letter("Y"), Letter("U"), Letter("I"), Letter("O"), Letter("P")}};
constexpr std::array<Ti92Key, 10> kMiddleLetters{{Letter("A"), Letter("S"), Letter("D"), Letter("F"), Letter("G"),
                                                  Letter("H"), Letter("J"), Letter("K"), Letter("L"),
                                                  {"ENTER", 13, {}}}};
constexpr std::array<Ti92Key, 8> kBottomLetters{{Letter("Z"), Letter("X"), Letter("C"), Letter("V"), Letter("B"),
                                                 Letter("N"), Letter("M"), {"SPACE", 32, {}}}};
constexpr std::array<Ti92Key, 10> kDigits{{Digit("1"), Digit("2"), Digit("3"), Digit("4"), Digit("5"), Digit("6"),
                                           Digit("7"), Digit("8"), Digit("9"), Digit("0")}};
constexpr std::array<Ti92Key, 4> kArrows{
    {{"\u2190", 0x151, {}}, {"\u2191", 0x152, {}}, {"\u2193", 0x158, {}}, {"\u2192", 0x154, {}}}};

constexpr std::array<std::span<const Ti92Key>, 7> kRows{kFunctionRow, kCommandRow, kTopLetters, kMiddleLetters,
                                                        kBottomLetters, kDigits, kArrows};

bool IsLetter(std::uint16_t code) { return code >= 'a' && code <= 'z'; }

}  // namespace

std::span<const std::span<const Ti92Key>> Ti92KeyRows() { return kRows; }

std::uint16_t ClickedKeyCode(const Ti92Key& key, HeldModifiers held) {
  std::uint16_t code = key.code;
  if (held.shift) code = IsLetter(code) ? static_cast<std::uint16_t>(code - 'a' + 'A') : code | kShiftOffset;
  if (held.second) code |= kSecondOffset;
  if (held.diamond) code |= kDiamondOffset;
  return code;
}

}  // namespace vantora
