#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantora {

// The calculator's character set (the whole 68k family shares it) against Unicode.

inline constexpr char32_t kCombiningOverline = 0x0305;

// The UTF-8 text of one calculator byte: a letter with a combining overline for 0x9A and
// 0x9B; control bytes (0x00-0x0A, 0x0C, 0x0D) stay the control characters they are.
std::string TiCharacterUtf8(std::uint8_t byte);

// Calculator bytes (a name, a comment, a line of text) as UTF-8, byte by byte.
std::string TiToUtf8(std::string_view bytes);

// A message of this program's: UTF-8, but for the calculator's names and texts in it, which
// are the calculator's bytes. Whole UTF-8 characters stay; any other byte is read in the set.
std::string MixedTextToUtf8(std::string_view text);

// The byte for one code point; nothing when the set has none. 'x' and 'y' are their plain
// letters here: see TiOverlinedByte.
std::optional<std::uint8_t> TiByteFor(char32_t code_point);

// The byte for `letter` followed by a combining overline (x̅, y̅); nothing for other letters.
std::optional<std::uint8_t> TiOverlinedByte(char32_t letter);

// UTF-8 text as calculator bytes; nothing when the text is not UTF-8 or holds a character
// the set does not have.
std::optional<std::string> Utf8ToTi(std::string_view utf8);
// The same for a short text typed on the PC (a file's comment): "?" for a character the set
// does not have, and a byte that is no UTF-8 read as Latin-1.
std::string Utf8ToTiReplacing(std::string_view utf8);

}  // namespace vantora
