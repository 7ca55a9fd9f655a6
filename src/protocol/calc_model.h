#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantora {

class TTI92;

// What sets the calculator on the other end apart: its machine ids and the forms of its
// requests and headers. Each model is one description; the exchanges take everything
// model-specific from here.
struct CalcModel {
  std::string_view name;
  std::uint8_t pc_id = 0;    // first byte of every packet the PC sends
  std::uint8_t calc_id = 0;  // first byte of every packet the calculator sends
  // The variable a backup request and a ROM version request name.
  std::string_view backup_request_name;
  std::string_view rom_version_request_name;
  // A backup goes both ways in blocks of at most this many bytes.
  std::size_t backup_block = 0;
  // "folder\name": 8 + 1 + 8.
  std::size_t longest_name = 0;
  // The length of a directory DATA packet's data: 4 bytes, then one entry.
  std::size_t directory_entry_data = 0;
  // The screen dump's bytes.
  std::size_t screen_bytes = 0;
};

inline constexpr CalcModel kTi92Model{
    "TI-92", 0x09, 0x89, "main\\backup", "main\\version", 1024, 17, 4 + 14, 3840,
};

// The model the link talks to.
const CalcModel& ModelOf(const TTI92& link);

}  // namespace vantora
