/*
 * Looks up a model's link properties in one constant table, by enum value or by option text.
 * References from InfoOf stay valid for the whole run.
 */
#include "sim/calc_model.h"

#include <array>

namespace vantora::sim {

namespace {

constexpr std::array<ModelInfo, 5> kModels{{
    {CalcModel::Ti92, "ti92", "TI-92", kTi92PcId, 0x89, false, 0, 14, 0},
    {CalcModel::Ti92Plus, "ti92p", "TI-92 Plus", kFlashPcId, 0x88, true, 1, 14, 0},
    {CalcModel::Voyage200, "v200", "Voyage 200", kFlashPcId, 0x88, true, 8, 22, 2},
    {CalcModel::Ti89, "ti89", "TI-89", kFlashPcId, 0x98, true, 3, 14, 0},
    {CalcModel::Ti89Titanium, "ti89t", "TI-89 Titanium", kFlashPcId, 0x98, true, 9, 14, 0},
}};

}  // namespace

const ModelInfo& InfoOf(CalcModel model) {
  for (const ModelInfo& info : kModels) {
    if (info.model == model) return info;
  }
  // Reached only by a value outside the enum, which is treated as a TI-92.
  return kModels[0];
}

// The match is exact, case included: "TI89" gives nullopt.
std::optional<CalcModel> ModelFromOption(std::string_view option) {
  for (const ModelInfo& info : kModels) {
    if (info.option == option) return info.model;
  }
  return std::nullopt;
}

}  // namespace vantora::sim
