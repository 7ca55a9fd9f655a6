/*
 * Holds the key table of the clickable TI-89 keyboard as compile-time constants. Small helpers
 * fill in the parts of a PadKey that a kind of key needs, the row arrays are made from them, and
 * one outer array of spans puts the rows in order for Ti89KeyRows. No code is worked out here for
 * a click: ClickedKeyCode combines a key's code, alpha and second fields with the held modifiers,
 * so a zero in one of those fields decides which path it takes.
 */
#include "protocol/ti89_keyboard.h"

#include <array>

#include "protocol/key_codes.h"

namespace vantora {

namespace {

// A key that types a character; under ALPHA it types `alpha`.
constexpr PadKey Sign(std::string_view label, char typed, char alpha) {
  // Going through unsigned char keeps a negative char from being sign-extended into a 16-bit code
  // with its high byte set.
  return {label, static_cast<std::uint16_t>(static_cast<unsigned char>(typed)), std::nullopt, alpha};
}
constexpr PadKey Command(std::string_view label, std::uint16_t code, char alpha = 0) {
  return {label, code, std::nullopt, alpha};
}
// The index counts from 0: Function("F3", 2, kF1 + 7) sends kF1 + 2 when clicked plainly and kF1 +
// 7, the code of F8, under 2nd.
constexpr PadKey Function(std::string_view label, int index, std::uint16_t under_second = 0) {
  return {label, static_cast<std::uint16_t>(key_code::kF1 + index), std::nullopt, 0, under_second};
}

// F4 and F5 leave the 2nd code at 0, so 2nd adds its offset to their own code instead.
constexpr std::array<PadKey, 5> kFunctionRow{{Function("F1", 0, key_code::kF1 + 5),
                                              Function("F2", 1, key_code::kF1 + 6),
                                              Function("F3", 2, key_code::kF1 + 7), Function("F4", 3),
                                              Function("F5", 4)}};
// The modifier keys carry code 0, since a click on one holds it for the next key; ESC shares the
// row but is an ordinary command key.
constexpr std::array<PadKey, 5> kModifierRow{{{"2nd", 0, PadModifier::Second},
                                              {"\u25C6", 0, PadModifier::Diamond},
                                              {"\u21E7", 0, PadModifier::Shift},
                                              {"alpha", 0, PadModifier::Alpha},
                                              Command("ESC", key_code::kEsc)}};
constexpr std::array<PadKey, 6> kCommandRow{{Command("APPS", key_code::kApps), Command("HOME", key_code::kTi89Home),
                                             Command("MODE", key_code::kMode),
                                             Command("CATALOG", key_code::kTi89Catalog),
                                             Command("\u2190 BS", key_code::kBackspace),
                                             Command("CLEAR", key_code::kClear)}};
// X, Y, Z and T name themselves as their alpha letter too; with 0 there, ALPHA would add its
// offset to the code instead of typing the letter.
constexpr std::array<PadKey, 5> kVariableRow{
    {Sign("X", 'x', 'x'), Sign("Y", 'y', 'y'), Sign("Z", 'z', 'z'), Sign("T", 't', 't'), Sign("^", '^', 0)}};
constexpr std::array<PadKey, 5> kBracketRow{
    {Sign("=", '=', 'a'), Sign("(", '(', 'b'), Sign(")", ')', 'c'), Sign(",", ',', 'd'), Sign("\u00F7", '/', 'e')}};
constexpr std::array<PadKey, 5> kSevenRow{
    {Sign("|", '|', 'f'), Sign("7", '7', 'g'), Sign("8", '8', 'h'), Sign("9", '9', 'i'), Sign("\u00D7", '*', 'j')}};
// The minus key here sends '-', while the (−) key in the zero row has a negate code of its own.
constexpr std::array<PadKey, 5> kFourRow{{Command("EE", key_code::kTi89Ee, 'k'), Sign("4", '4', 'l'),
                                          Sign("5", '5', 'm'), Sign("6", '6', 'n'), Sign("\u2212", '-', 'o')}};
constexpr std::array<PadKey, 5> kOneRow{{Command("STO\u25B8", key_code::kSto, 'p'), Sign("1", '1', 'q'),
                                         Sign("2", '2', 'r'), Sign("3", '3', 's'), Sign("+", '+', 'u')}};
// The alpha character of (−) is a space, which shift leaves unchanged because only a to z are
// raised to upper case.
constexpr std::array<PadKey, 5> kZeroRow{{Command("ON", key_code::kTi89On), Sign("0", '0', 'v'), Sign(".", '.', 'w'),
                                          Command("(\u2212)", key_code::kTi89Negate, ' '),
                                          Command("ENTER", key_code::kEnter)}};
constexpr std::array<PadKey, 4> kArrows{{Command("\u2190", key_code::kLeft), Command("\u2191", key_code::kUp),
                                         Command("\u2193", key_code::kDown), Command("\u2192", key_code::kRight)}};

// The rows differ in length, so they are held as spans; the order here is the order on screen, and
// the count must follow when a row is added.
constexpr std::array<std::span<const PadKey>, 10> kRows{kFunctionRow, kModifierRow, kCommandRow, kVariableRow,
                                                        kBracketRow,  kSevenRow,    kFourRow,    kOneRow,
                                                        kZeroRow,     kArrows};

}  // namespace

std::span<const std::span<const PadKey>> Ti89KeyRows() { return kRows; }

}  // namespace vantora
