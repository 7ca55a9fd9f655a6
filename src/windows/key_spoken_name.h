#pragma once

#include <QString>
#include <string_view>

namespace vantora {

// The name a screen reader speaks for a key of the clickable keypad: words for the keys whose
// label is a symbol ("◆", "STO▸", "÷"), the label itself for the others.
QString SpokenKeyName(std::string_view label);

// What a key does beyond its name, or empty: the modifier keys hold for the next key.
QString KeyDescription(std::string_view label);

}  // namespace vantora
