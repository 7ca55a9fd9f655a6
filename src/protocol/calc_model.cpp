/*
 * Finds model descriptions in the kModels table by setting or machine ids, and ties them to a link
 * by reading or writing its three id fields.
 */
#include "protocol/calc_model.h"

#include "link/tti92.h"

namespace vantora {

const CalcModel* ModelBySetting(std::string_view setting) {
  for (const CalcModel* model : kModels) {
    if (model->setting == setting) return model;
  }
  return nullptr;
}

const CalcModel* ModelByIds(std::uint8_t calc_id, std::uint8_t hardware_id) {
  const CalcModel* first = nullptr;
  for (const CalcModel* model : kModels) {
    if (model->calc_id != calc_id) continue;
    if (first == nullptr) first = model;
    // Ids 0x88 and 8 give the Voyage 200; 0x88 with 0 or an unlisted hardware id falls back to the
    // TI-92 Plus, first in the table.
    if (hardware_id != 0 && model->hardware_id == hardware_id) return model;
  }
  return first;
}

const CalcModel& ModelOf(const TTI92& link) {
  const CalcModel* model = ModelByIds(link.CalcMachineId, link.HardwareId);
  return model != nullptr ? *model : kTi92Model;
}

void UseModel(TTI92& link, const CalcModel& model) {
  link.HostMachineId = model.pc_id;
  link.CalcMachineId = model.calc_id;
  link.HardwareId = model.hardware_id;
}

}  // namespace vantora
