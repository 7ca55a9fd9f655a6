#pragma once

#include <string>
#include <string_view>

namespace vantora {

inline constexpr int kProgressPanel = 0;
inline constexpr int kCablePanel = 1;
inline constexpr int kModelPanel = 2;

// What the terminal rules need of the window.
class TerminalView {
 public:
  virtual ~TerminalView() = default;
  // Appends to the end of the terminal area. The text is single-byte characters; '\n'
  // starts a new line.
  virtual void AppendText(std::string_view text) = 0;
  virtual void SetStatusText(int panel, const std::string& text) = 0;
};

}  // namespace vantora
