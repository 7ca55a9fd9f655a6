#pragma once

#include <string>

#include "protocol/transfer_view.h"

namespace vantora {

// The type column of the window's directory list: the type, and on the Flash models whether
// the variable is archived or locked ("text, archived").
std::string TypeColumnText(const VariableRow& row);

}  // namespace vantora
