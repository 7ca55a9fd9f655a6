#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vantora {

// The modifier keys of a clickable keyboard: a click holds one for the next key. Only the
// TI-89 has ALPHA (its letters share keys with other signs).
enum class PadModifier { Second, Diamond, Shift, Alpha };

// One key of a clickable keyboard: its label (UTF-8), and the code a remote-key packet
// carries for it, or the modifier it holds.
struct PadKey {
  std::string_view label;
  std::uint16_t code = 0;
  std::optional<PadModifier> modifier = std::nullopt;
  // What the key types under ALPHA (a lower-case letter or a space); 0 for none.
  char alpha = 0;
  // The code the key sends under 2nd where that is a key of its own that has no place on
  // the keyboard (the TI-89's F6 to F8 on F1 to F3); 0 where 2nd adds its offset.
  std::uint16_t second = 0;
};

// Modifiers held for the next key.
struct HeldModifiers {
  bool second = false;
  bool diamond = false;
  bool shift = false;
  bool alpha = false;
};

// The TI-92's rows, top to bottom: function keys, the modifiers and command keys, the
// letters in the calculator's QWERTY order, the digits, the arrows. The TI-92 Plus and the
// Voyage 200 take the same codes.
std::span<const std::span<const PadKey>> Ti92KeyRows();

// The code a click on `key` sends with `held`: 2nd and diamond add their offsets to the
// key's code (as 2nd and diamond with backspace give the calculator's INS and DEL codes),
// shift makes a letter upper case and adds its offset to any other key. ALPHA types the
// key's letter (upper case with shift), and adds its offset to a key without one. A key
// with a code of its own under 2nd sends that code alone.
std::uint16_t ClickedKeyCode(const PadKey& key, HeldModifiers held);

}  // namespace vantora
