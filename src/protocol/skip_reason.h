#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vantora {

// Why the calculator refused what was sent, from its SKIP packet's data. The Flash models send
// five bytes with a code at byte 2, and the public link documentation names those codes; the
// TI-92's single byte is not read. Empty when the SKIP is not of the five-byte form.
std::string SkipReasonText(std::span<const std::uint8_t> skip_data);

}  // namespace vantora
