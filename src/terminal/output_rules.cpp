#include "terminal/output_rules.h"

#include <cstdio>

namespace vantora {

namespace {
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;
constexpr std::uint64_t kProgressStep = 1024;
}  // namespace

std::string HexText(std::uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X ", static_cast<unsigned>(byte));
  return text;
}

std::string ProgressText(std::uint64_t file_position) {
  return std::to_string(file_position / 1000) + " kbytes written to file.";
}

void TerminalOutput::OutputByte(std::uint8_t byte) {
  if (options.target == OutputTarget::File) {
    ToFile(byte);
  } else {
    ToWindow(byte);
  }
}

void TerminalOutput::ToWindow(std::uint8_t byte) {
  // CR comes first, so in Hex mode it is a line break and never "0D".
  if (byte == kCr) {
    if (options.cr_lf) {
      view_.AppendText("\n");
      after_cr_ = true;
    }
    return;
  }
  if (options.mode == DisplayMode::Hex) {
    view_.AppendText(HexText(byte));
  } else if (byte == kLf) {
    // CR LF is one line break, as in a Windows text box.
    if (!after_cr_) view_.AppendText("\n");
  } else if (byte != 0) {
    view_.AppendText(std::string(1, static_cast<char>(byte)));
  }
  after_cr_ = false;
}

void TerminalOutput::ToFile(std::uint8_t byte) {
  if (byte == kCr) {
    if (options.cr_lf) file_.Write(std::string(1, static_cast<char>(kCr)));
  } else if (options.mode == DisplayMode::Hex) {
    file_.Write(HexText(byte));
  } else {
    file_.Write(std::string(1, static_cast<char>(byte)));
  }
  const std::uint64_t position = file_.Position();
  if (position % kProgressStep == 0) view_.SetStatusText(kProgressPanel, ProgressText(position));
}

}  // namespace vantora
