/*
 * Makes control bytes in a name visible for messages.
 */
#include "files/message_name.h"

#include <cstdio>

namespace vantora {

std::string MessageName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    // Unsigned, because where char is signed, bytes from 0x80 up would be negative and pass as
    // control bytes.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(byte));
      shown += code;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace vantora
