#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vantora {

// The TI-92's modifier keys: a click holds one for the next key.
enum class Ti92Modifier { Second, Diamond, Shift };

// One key of the clickable keyboard: its label (UTF-8), and the code a remote-key packet
// carries for it, or the modifier it holds.
struct Ti92Key {
  std::string_view label;
  std::uint16_t code = 0;
  std::optional<Ti92Modifier> modifier;
};

// Modifiers held for the next key.
struct HeldModifiers {
  bool second = false;
  bool diamond = false;
  bool shift = false;
};

// The rows of the keyboard, top to bottom: function keys, the modifiers and command keys,
// the letters in the calculator's QWERTY order, the digits, the arrows.
std::span<const std::span<const Ti92Key>> Ti92KeyRows();

// The code a click on `key` sends with `held`: 2nd and diamond add their offsets to the
// key's code (as 2nd and diamond with backspace give the calculator's INS and DEL codes),
// shift makes a letter upper case and adds its offset to any other key.
std::uint16_t ClickedKeyCode(const Ti92Key& key, HeldModifiers held);

}  // namespace vantora
