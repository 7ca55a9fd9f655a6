#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantora {

// Names of the type codes the Flash models added, for where a type table has none; nothing
// for other codes.
std::optional<std::string> FlashTypeName(std::uint8_t type);

}  // namespace vantora
