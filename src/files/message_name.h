#pragma once

#include <string>
#include <string_view>

namespace vantora {

// A name from a file or a calculator as it goes into a message or a status line: its control
// bytes (0x00-0x1F, 0x7F) as \xNN. Message texts break their lines with CR, so a CR, LF or ESC
// of a name must never reach them as itself. Other bytes, the backslash between folder and
// name among them, stay as they are.
std::string MessageName(std::string_view name);

}  // namespace vantora
