/*
 * Holds the TI-92's key rows as compile-time constants and works out the code that a click sends,
 * for this keyboard and for the TI-89's. Ti92KeyRows hands out a view of the table; the caller
 * passes one of its keys with the held modifiers to ClickedKeyCode. That function keeps no state,
 * so releasing the modifiers after a click is left to the caller.
 */
#include "protocol/ti92_keyboard.h"

#include <array>

#include "protocol/key_codes.h"

namespace vantora {

namespace {

// The label must be one upper-case ASCII letter. "Q" is stored as 'q' (81 - 65 + 97 = 113), the
// lower-case form that ClickedKeyCode needs to recognise a letter.
constexpr PadKey Letter(std::string_view label) {
  return {label, static_cast<std::uint16_t>(label[0] - 'A' + 'a'), std::nullopt};
}
constexpr PadKey Digit(std::string_view label) { return {label, static_cast<std::uint16_t>(label[0]), std::nullopt}; }

constexpr std::array<PadKey, 8> kFunctionRow{{{"F1", key_code::kF1, {}}, {"F2", key_code::kF1 + 1, {}},
                                              {"F3", key_code::kF1 + 2, {}}, {"F4", key_code::kF1 + 3, {}},
                                              {"F5", key_code::kF1 + 4, {}}, {"F6", key_code::kF1 + 5, {}},
                                              {"F7", key_code::kF1 + 6, {}}, {"F8", key_code::kF1 + 7, {}}}};
constexpr std::array<PadKey, 9> kCommandRow{{{"2nd", 0, PadModifier::Second},
                                             {"\u25C6", 0, PadModifier::Diamond},
                                             {"\u21E7", 0, PadModifier::Shift},
                                             {"ESC", key_code::kEsc, {}},
                                             {"APPS", key_code::kApps, {}},
                                             {"MODE", key_code::kMode, {}},
                                             {"CLEAR", key_code::kClear, {}},
                                             {"\u2190 BS", key_code::kBackspace, {}},
                                             {"STO\u25B8", key_code::kSto, {}}}};
constexpr std::array<PadKey, 10> kTopLetters{{Letter("Q"), Letter("W"), Letter("E"), Letter("R"), Letter("T"),
                                              Letter("Y"), Letter("U"), Letter("I"), Letter("O"), Letter("P")}};
constexpr std::array<PadKey, 10> kMiddleLetters{{Letter("A"), Letter("S"), Letter("D"), Letter("F"), Letter("G"),
                                                 Letter("H"), Letter("J"), Letter("K"), Letter("L"),
                                                 {"ENTER", key_code::kEnter, {}}}};
// Space is not a letter to IsLetter, so shift adds its offset to 32 rather than changing case.
constexpr std::array<PadKey, 8> kBottomLetters{{Letter("Z"), Letter("X"), Letter("C"), Letter("V"), Letter("B"),
                                                Letter("N"), Letter("M"), {"SPACE", 32, {}}}};
constexpr std::array<PadKey, 10> kDigits{{Digit("1"), Digit("2"), Digit("3"), Digit("4"), Digit("5"), Digit("6"),
                                          Digit("7"), Digit("8"), Digit("9"), Digit("0")}};
constexpr std::array<PadKey, 4> kArrows{{{"\u2190", key_code::kLeft, {}},
                                         {"\u2191", key_code::kUp, {}},
                                         {"\u2193", key_code::kDown, {}},
                                         {"\u2192", key_code::kRight, {}}}};

constexpr std::array<std::span<const PadKey>, 7> kRows{kFunctionRow, kCommandRow, kTopLetters, kMiddleLetters,
                                                       kBottomLetters, kDigits, kArrows};

// Matches lower case only, as the tables store letters; digits and signs fall through to the shift
// offset.
bool IsLetter(std::uint16_t code) { return code >= 'a' && code <= 'z'; }

}  // namespace

std::span<const std::span<const PadKey>> Ti92KeyRows() { return kRows; }

std::uint16_t ClickedKeyCode(const PadKey& key, HeldModifiers held) {
  // ALPHA is looked at first and returns at once, so 2nd and diamond have no effect on a key with
  // an alpha character. The TI-89's "=" key gives 'a' here, or 'A' with shift.
  if (held.alpha && key.alpha != 0) {
    const char typed = held.shift && key.alpha >= 'a' && key.alpha <= 'z' ? static_cast<char>(key.alpha - 'a' + 'A')
                                                                         : key.alpha;
    return static_cast<std::uint8_t>(typed);
  }
  // A code of its own replaces everything else: F1 on the TI-89 under 2nd returns kF1 + 5, with
  // neither the 2nd offset nor that of shift or diamond.
  if (held.second && key.second != 0) return key.second;
  std::uint16_t code = key.code;
  // With shift or diamond a letter is its upper case, as diamond Q is the TI-92's HOME, 8192 + 'Q'.
  if (IsLetter(code) && (held.shift || held.diamond)) {
    // Shift is used up by the change of case, so kShift is not added to a letter: 'q' (113)
    // becomes 'Q' (81).
    code = static_cast<std::uint16_t>(code - 'a' + 'A');
  } else if (held.shift) {
    code |= key_code::kShift;
  }
  // The offsets combine when several modifiers are held. 2nd alone leaves a letter in lower case,
  // so 2nd with Q sends 'q' with kSecond.
  if (held.second) code |= key_code::kSecond;
  if (held.diamond) code |= key_code::kDiamond;
  // Reached with ALPHA held only for keys without an alpha character, as the others have returned
  // above.
  if (held.alpha) code |= key_code::kTi89Alpha;
  return code;
}

}  // namespace vantora
