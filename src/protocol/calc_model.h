#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "files/file_family.h"

namespace vantora {

class TTI92;

enum class ModelKind : std::uint8_t { Ti92, Ti92Plus, Voyage200, Ti89, Ti89Titanium };

// What sets the calculator on the other end apart: its machine ids and the forms of its
// requests and headers. Each model is one description; the exchanges take everything
// model-specific from here.
struct CalcModel {
  ModelKind kind = ModelKind::Ti92;
  std::string_view name;     // as people know it: "TI-92 Plus"
  std::string_view setting;  // as options and the settings file name it: "ti92p"
  std::uint8_t pc_id = 0;    // first byte of every packet the PC sends
  std::uint8_t calc_id = 0;  // first byte of every packet the calculator sends
  // In the version reply of the Flash models; 0 for the TI-92, which has none.
  std::uint8_t hardware_id = 0;
  // The Flash models list folders in two steps, take variables announced with RTS and have no
  // memory image to back up.
  bool flash = false;
  // The variable a backup request and a ROM version request name.
  std::string_view backup_request_name;
  std::string_view rom_version_request_name;
  // A backup goes both ways in blocks of at most this many bytes.
  std::size_t backup_block = 0;
  // The length of a directory DATA packet's data: 4 bytes, then one entry. The Flash models
  // send a folder's entries in one DATA; this is then 4 + the size of one entry.
  std::size_t directory_entry_data = 0;
  // The screen dump's bytes, and the part of it the screen shows.
  std::size_t screen_bytes = 0;
  int screen_width = 0;
  int screen_height = 0;
  // Whose files the model reads and writes: their signature and extensions.
  FileFamily file_family = FileFamily::Ti92;
};

inline constexpr CalcModel kTi92Model{
    ModelKind::Ti92, "TI-92", "ti92", 0x09, 0x89, 0, false, "main\\backup", "main\\version", 1024, 4 + 14,
    3840, 240, 128, FileFamily::Ti92,
};
inline constexpr CalcModel kTi92PlusModel{
    ModelKind::Ti92Plus, "TI-92 Plus", "ti92p", 0x08, 0x88, 1, true, "", "", 1024, 4 + 14,
    3840, 240, 128, FileFamily::Ti92Plus,
};
inline constexpr CalcModel kVoyage200Model{
    ModelKind::Voyage200, "Voyage 200", "v200", 0x08, 0x88, 8, true, "", "", 1024, 4 + 22,
    3840, 240, 128, FileFamily::Voyage200,
};
inline constexpr CalcModel kTi89Model{
    ModelKind::Ti89, "TI-89", "ti89", 0x08, 0x98, 3, true, "", "", 1024, 4 + 14,
    3840, 160, 100, FileFamily::Ti89,
};
inline constexpr CalcModel kTi89TitaniumModel{
    ModelKind::Ti89Titanium, "TI-89 Titanium", "ti89t", 0x08, 0x98, 9, true, "", "", 1024, 4 + 14,
    3840, 160, 100, FileFamily::Ti89,
};

inline constexpr std::array<const CalcModel*, 5> kModels{&kTi92Model, &kTi92PlusModel, &kVoyage200Model,
                                                         &kTi89Model, &kTi89TitaniumModel};

// The model a setting names ("ti92p"), if any.
const CalcModel* ModelBySetting(std::string_view setting);
// The model that answers as calc_id and, where that id is shared, reports this hardware id;
// with no hardware id (0) the first model of the pair.
const CalcModel* ModelByIds(std::uint8_t calc_id, std::uint8_t hardware_id);
// The model the link talks to.
const CalcModel& ModelOf(const TTI92& link);
// Makes the link speak as this model: its machine ids and hardware id.
void UseModel(TTI92& link, const CalcModel& model);

}  // namespace vantora
