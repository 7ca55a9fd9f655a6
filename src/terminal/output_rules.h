#pragma once

#include <cstdint>
#include <string>

#include "terminal/output_file.h"
#include "terminal/terminal_view.h"

namespace vantora {

enum class DisplayMode { Ascii, Hex };
enum class OutputTarget { Window, File };

// The controls that decide how a byte is shown or recorded.
struct OutputOptions {
  bool cr_lf = true;  // "CR&LF": a CR starts a new line (window) or is written (file)
  DisplayMode mode = DisplayMode::Ascii;
  OutputTarget target = OutputTarget::Window;
};

// "41 " for 0x41.
std::string HexText(std::uint8_t byte);
// "1 kbytes written to file." for 1024 bytes: the count is in thousands.
std::string ProgressText(std::uint64_t file_position);

// Shows or records one byte, received or echoed.
class TerminalOutput {
 public:
  TerminalOutput(TerminalView& view, OutputFile& file) : view_(view), file_(file) {}

  OutputOptions options;

  // Throws EOutputFileError when the file is chosen but cannot take the byte; the
  // byte is then lost.
  void OutputByte(std::uint8_t byte);
  // The window was emptied: the next line break is not part of a CR LF pair.
  void WindowCleared() { after_cr_ = false; }

 private:
  void ToWindow(std::uint8_t byte);
  void ToFile(std::uint8_t byte);

  TerminalView& view_;
  OutputFile& file_;
  // The last thing shown was a CR's line break; an LF right after it belongs to it.
  bool after_cr_ = false;
};

}  // namespace vantora
