#pragma once

#include <array>
#include <cstdint>

namespace vantora {

// The calculator's character set, one row per byte: its code point, and a second one for the
// two letters with a combining overline (0 otherwise). Byte 0 is U+0000.
extern const std::array<std::array<char32_t, 2>, 256> kTiCodePoints;

// Other code points that stand for a byte as well (other spellings of the exponent mark and
// of the imaginary unit).
struct TiAlternative {
  char32_t code_point;
  std::uint8_t byte;
};
extern const std::array<TiAlternative, 4> kTiAlternatives;

}  // namespace vantora
