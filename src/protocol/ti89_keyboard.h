#pragma once

#include <span>

#include "protocol/ti92_keyboard.h"

namespace vantora {

// The TI-89's rows, top to bottom as on the calculator: F1 to F5 (F6 to F8 under 2nd), the
// modifiers and command keys, the letters and signs in its five columns, the arrows. The
// TI-89 Titanium takes the same codes.
std::span<const std::span<const PadKey>> Ti89KeyRows();

}  // namespace vantora
