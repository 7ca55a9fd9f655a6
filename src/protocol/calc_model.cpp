#include "protocol/calc_model.h"

#include "link/tti92.h"

namespace vantora {

const CalcModel& ModelOf(const TTI92& /*link*/) { return kTi92Model; }

}  // namespace vantora
