#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Which calculator of the TI 68k family the virtual calculator plays, and what tells the
// models apart on the link.
namespace vantora::sim {

enum class CalcModel { Ti92, Ti92Plus, Voyage200, Ti89, Ti89Titanium };

struct ModelInfo {
  CalcModel model;
  std::string_view option;  // as vti92 --model takes it
  std::string_view name;    // as a person reads it
  std::uint8_t pc_id;       // the machine id of the PC's packets it answers
  std::uint8_t calc_id;     // the machine id of its own packets
  bool flash;               // a Flash model: OS version, archive, two-step listing, RTS
  std::uint8_t hardware_id;        // byte 13 of the version reply; 0 on the TI-92
  std::size_t listing_entry_size;  // bytes of one entry of a Flash listing
  std::uint8_t hardware_revision;  // byte 5 of the version reply; never 0 on a Voyage 200
};

const ModelInfo& InfoOf(CalcModel model);
std::optional<CalcModel> ModelFromOption(std::string_view option);

// The machine ids of every model's PC: packets with any of them are read whole, and answered
// only when the id is the model's own.
inline constexpr std::uint8_t kFlashPcId = 0x08;
inline constexpr std::uint8_t kTi92PcId = 0x09;

}  // namespace vantora::sim
