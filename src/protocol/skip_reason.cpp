/*
 * Turns the data of a refusal packet into a clause that a message about the refused item can end
 * with: fixed wording for the listed codes, the code in hex for others, and an empty string for
 * data of another size.
 */
#include "protocol/skip_reason.h"

#include <cstdio>

namespace vantora {

std::string SkipReasonText(std::span<const std::uint8_t> skip_data) {
  constexpr std::size_t kFlashSkipSize = 5;
  // This test also keeps the read of byte 2 below inside the data, empty data included.
  if (skip_data.size() != kFlashSkipSize) return "";
  const std::uint8_t code = skip_data[2];
  switch (code) {
    // The code for an unknown reason; a full memory is refused with it too.
    case 0x00: return "it named no reason; its memory may be full";
    case 0x03: return "it cannot delete an application";
    case 0x07: return "it is not for this model";
    case 0x08: return "its Flash signature is not valid";
    case 0x1E: return "it cannot overwrite the variable: it is locked or archived";
    case 0x21: return "it cannot delete the variable";
    case 0x24: return "it could not make sense of the announcement";
    case 0x25: return "the variable name is not valid";
    default: {
      char text[48];
      // Code 0x2A gives "for a reason it gave as code 0x2A", 33 characters, which fits the buffer
      // with its terminator.
      std::snprintf(text, sizeof text, "for a reason it gave as code 0x%02X", static_cast<unsigned>(code));
      return text;
    }
  }
}

}  // namespace vantora
