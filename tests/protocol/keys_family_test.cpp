// The two keyboards of the family: which keys each model gets, what the TI-89's keyboard and
// PC keys send, and that nothing on the TI-89's side sends a code the TI-89 does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/calc_model.h"
#include "protocol/remote_keypad.h"
#include "protocol/ti89_keyboard.h"
#include "protocol/ti92_keyboard.h"

namespace vantora {
namespace {

// The TI-89's remote-key codes, as the calculator's documentation lists them (written out
// here, not taken from the program).
const std::set<std::uint16_t> kTi89Codes{
    13,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,
    61,  94,  116, 120, 121, 122, 124, 149, 173, 257, 258, 263, 264, 265, 266, 267, 268, 269, 270,
    271, 272, 273, 274, 275, 276, 277, 278, 337, 338, 340, 344};
// What 2nd and diamond make of backspace: INS and DEL, composed as the TI-89 composes codes.
const std::set<std::uint16_t> kTi89Composed{4096 + 257, 8192 + 257};

const PadKey* FindKey(std::span<const std::span<const PadKey>> rows, std::string_view label) {
  for (const auto row : rows) {
    for (const PadKey& key : row) {
      if (key.label == label) return &key;
    }
  }
  return nullptr;
}

TEST(KeyFamilies, EachModelGetsItsKeyboard) {
  for (const CalcModel* model : kModels) {
    const bool ti89 = model->kind == ModelKind::Ti89 || model->kind == ModelKind::Ti89Titanium;
    const KeyFamily family = KeyFamilyOf(model->kind);
    EXPECT_EQ(family, ti89 ? KeyFamily::Ti89 : KeyFamily::Ti92) << model->name;
    EXPECT_EQ(KeyRows(family).data(), (ti89 ? Ti89KeyRows() : Ti92KeyRows()).data()) << model->name;
    EXPECT_EQ(std::string(RemoteInstructions(family)[6]), ti89 ? "TI89\t- PC" : "TI92\t- PC") << model->name;
  }
}

// The PC keys of the TI-89 send the TI-89's codes: Home is its HOME key, the rest as on the TI-92,
// and not one of them is a code the TI-89 lacks (the TI-92's HOME, 8273, above all).
TEST(KeyFamilies, Ti89PcKeysSendOnlyTi89Codes) {
  const KeyMap ti92 = BuildVirtualKeyMap(KeyFamily::Ti92);
  const KeyMap ti89 = BuildVirtualKeyMap(KeyFamily::Ti89);
  EXPECT_EQ(ti92, BuildVirtualKeyMap());
  EXPECT_EQ(ti92[static_cast<std::size_t>(VirtualKey::Home)], 265);
  EXPECT_EQ(ti89[static_cast<std::size_t>(VirtualKey::Home)], 277);
  for (std::size_t index = 0; index < ti89.size(); ++index) {
    if (index != static_cast<std::size_t>(VirtualKey::Home)) {
      EXPECT_EQ(ti89[index], ti92[index]) << index;
    }
    if (ti89[index] == 0) continue;
    EXPECT_TRUE(kTi89Codes.contains(ti89[index]) || kTi89Composed.contains(ti89[index]))
        << "PC key " << index << " sends " << ti89[index];
  }
  for (const std::uint16_t code : BuildCharKeyMap()) {
    if (code != 0) {
      EXPECT_TRUE(kTi89Codes.contains(code)) << code;
    }
  }
}

// Every key of the TI-89's keyboard sends one of its codes, and every code of its table but the
// modifiers has a key (F6 to F8 under 2nd); "chs" (276) has no key of its own on the keyboard.
TEST(KeyFamilies, Ti89KeyboardCoversItsCodesAndNoOther) {
  std::set<std::uint16_t> reached;
  std::multiset<char> letters;
  int modifiers = 0;
  for (const auto row : Ti89KeyRows()) {
    for (const PadKey& key : row) {
      if (key.modifier) {
        ++modifiers;
        continue;
      }
      EXPECT_TRUE(kTi89Codes.contains(key.code)) << key.label << " sends " << key.code;
      reached.insert(key.code);
      if (key.second != 0) {
        EXPECT_TRUE(kTi89Codes.contains(key.second)) << key.label;
        reached.insert(key.second);
      }
      if (key.alpha != 0) letters.insert(key.alpha);
    }
  }
  EXPECT_EQ(modifiers, 4);
  std::set<std::uint16_t> missing;
  std::set_difference(kTi89Codes.begin(), kTi89Codes.end(), reached.begin(), reached.end(),
                      std::inserter(missing, missing.end()));
  EXPECT_EQ(missing, (std::set<std::uint16_t>{276})) << "codes without a key";
  // ALPHA gives each letter and the space exactly once.
  std::multiset<char> expected_letters{' '};
  for (char c = 'a'; c <= 'z'; ++c) expected_letters.insert(c);
  EXPECT_EQ(letters, expected_letters);
  // The TI-92's letter keys are not the TI-89's.
  EXPECT_EQ(FindKey(Ti89KeyRows(), "Q"), nullptr);
  EXPECT_EQ(FindKey(Ti92KeyRows(), "CATALOG"), nullptr);
}

TEST(KeyFamilies, ClicksWithModifiersOnEachKeyboard) {
  struct Case {
    KeyFamily family;
    const char* label;
    HeldModifiers held;
    std::uint16_t code;
  };
  const HeldModifiers none;
  const HeldModifiers second{.second = true};
  const HeldModifiers diamond{.diamond = true};
  const HeldModifiers shift{.shift = true};
  const HeldModifiers alpha{.alpha = true};
  const HeldModifiers upper{.shift = true, .alpha = true};
  const std::vector<Case> cases{
      {KeyFamily::Ti89, "HOME", none, 277},
      {KeyFamily::Ti89, "CATALOG", none, 278},
      {KeyFamily::Ti89, "\u00F7", none, '/'},
      {KeyFamily::Ti89, "(\u2212)", none, 173},
      {KeyFamily::Ti89, "=", alpha, 'a'},
      {KeyFamily::Ti89, "=", upper, 'A'},
      {KeyFamily::Ti89, "+", alpha, 'u'},
      {KeyFamily::Ti89, "(\u2212)", alpha, ' '},
      {KeyFamily::Ti89, "(\u2212)", upper, ' '},
      {KeyFamily::Ti89, "X", none, 'x'},
      {KeyFamily::Ti89, "X", shift, 'X'},
      {KeyFamily::Ti89, "T", alpha, 't'},
      // ALPHA on a key without a letter, and 2nd where the key has no code of its own: offsets.
      {KeyFamily::Ti89, "ENTER", alpha, 0x8000 + 13},
      {KeyFamily::Ti89, "F4", second, 0x1000 + 271},
      {KeyFamily::Ti89, "F1", second, 273},
      {KeyFamily::Ti89, "F3", second, 275},
      {KeyFamily::Ti89, "\u2190 BS", second, 4353},
      {KeyFamily::Ti89, "\u2190 BS", diamond, 8449},
      {KeyFamily::Ti89, "\u2192", shift, 0x4154},
      // The TI-92's keyboard is as it was.
      {KeyFamily::Ti92, "F1", second, 0x1000 + 268},
      {KeyFamily::Ti92, "A", shift, 'A'},
      {KeyFamily::Ti92, "APPS", none, 265},
      {KeyFamily::Ti92, "\u2190 BS", diamond, 8449},
      {KeyFamily::Ti92, "Q", diamond, 8273},  // HOME
  };
  for (const Case& c : cases) {
    const PadKey* key = FindKey(KeyRows(c.family), c.label);
    ASSERT_NE(key, nullptr) << c.label;
    EXPECT_EQ(ClickedKeyCode(*key, c.held), c.code)
        << c.label << (c.family == KeyFamily::Ti89 ? " on the TI-89" : " on the TI-92");
  }
}

}  // namespace
}  // namespace vantora
