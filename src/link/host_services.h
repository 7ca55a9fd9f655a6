#pragma once

#include <cstdint>
#include <string>

namespace vantora {

enum class MsgIcon { None, Warning, Error, Information, Question };
// YesNoDefaultNo: Yes and No with No the default, for a question whose Yes is hard to undo.
enum class MsgButtons { Ok, YesNo, YesNoDefaultNo };
enum class MsgAnswer { Ok, Yes, No };

// The one way the core reaches the person and the clock. The windows implement it
// with Qt; tests implement it with a script; the command line with the terminal.
class HostServices {
 public:
  virtual ~HostServices() = default;

  // Milliseconds from an arbitrary start; wraps like a 32-bit tick counter.
  virtual std::uint32_t TickCount() = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
  // Lets the user interface handle what is pending, once.
  virtual void ProcessMessages() = 0;
  // Line breaks in text are single carriage returns.
  virtual MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) = 0;
};

}  // namespace vantora
