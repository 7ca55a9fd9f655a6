#pragma once

#include <string>

namespace vantora {

// Why a serial device could not be opened, with what to do: the path, the system's reason,
// and for a refused access the group to join.
std::string OpenErrorText(const std::string& path, int error);

}  // namespace vantora
