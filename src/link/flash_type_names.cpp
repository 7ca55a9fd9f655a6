/*
 * Maps a type byte to a fixed label through one switch; a code without a case gives nullopt, not
 * an empty string.
 */
#include "link/flash_type_names.h"

namespace vantora {

std::optional<std::string> FlashTypeName(std::uint8_t type) {
  switch (type) {
    case 0x18: return "clock";
    case 0x1A:
    case 0x1B: return "listing request";
    case 0x1C: return "other";
    case 0x21: return "assembly program";
    case 0x22: return "ID list";
    case 0x23: return "OS";
    case 0x24: return "Flash application";
    case 0x25: return "certificate";
    default: return std::nullopt;
  }
}

}  // namespace vantora
