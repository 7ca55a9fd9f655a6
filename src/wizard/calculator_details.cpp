/*
 * Gathers what the calculator tells about itself into label and value rows, and sets its clock
 * from the computer. Both entry points first go through ReadyModel, and the model then decides
 * which questions may be asked. Reading stops early with a shorter list when the model is no Flash
 * model or gives no version reply; has_clock then stays false.
 */
#include "wizard/calculator_details.h"

#include <exception>
#include <optional>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/calculator_facts.h"
#include "protocol/exceptions.h"
#include "protocol/model_detection.h"

namespace vantora {

namespace {

const CalcModel& ReadyModel(TTI92& link) {
  // The check must come before ModelOf, since it may be what finds the model.
  if (!link.CheckReady()) throw ELinkError(kNotReadyMessage);
  return ModelOf(link);
}

std::string HardwareText(std::uint8_t id) {
  // Only Flash models are compared. An id that matches none is shown as its bare number, so 200
  // would give "200".
  for (const CalcModel* model : kModels) {
    if (model->flash && model->hardware_id == id) return std::to_string(id) + " (" + std::string(model->name) + ")";
  }
  return std::to_string(id);
}

}  // namespace

CalculatorDetails ReadCalculatorDetails(TTI92& link) {
  const CalcModel& model = ReadyModel(link);
  CalculatorDetails details;
  details.rows.emplace_back("Model", std::string(model.name));
  if (!model.flash) {
    details.rows.emplace_back("Clock", "none (the TI-92 has no clock)");
    return details;
  }
  const std::optional<VersionReply> version = AskVersion(link, model);
  if (!version) {
    details.rows.emplace_back("OS", "before 2.08 (it does not answer the version request)");
    details.rows.emplace_back("Clock", "none (an OS before 2.08 keeps no clock)");
    return details;
  }
  details.rows.emplace_back("OS", version->os_version);
  details.rows.emplace_back("Boot code", version->boot_version);
  details.rows.emplace_back("Hardware", HardwareText(version->hardware_id));
  details.rows.emplace_back("Batteries", version->battery_low ? "low: change them before an OS upgrade" : "ok");
  details.rows.emplace_back("ID list", ReceiveIdList(link, model));
  try {
    // ReceiveClock runs before the row is added, so a refusal leaves no half-made row and the
    // handler adds the only "Clock" row. has_clock follows last, so it is true only after a clock
    // was read.
    details.rows.emplace_back("Clock", ClockText(ReceiveClock(link, model)));
    details.has_clock = true;
  } catch (const ECalculatorError&) {
    // The first hardware keeps no clock whatever its OS; the calculator says so by refusing.
    details.rows.emplace_back("Clock", "none (this calculator keeps no clock)");
  }
  return details;
}

std::string SetClockFromComputer(TTI92& link, std::time_t now) {
  const CalcModel& model = ReadyModel(link);
  if (!model.flash) throw ECalculatorError("The TI-92 has no clock.");
  // The sentence is built from the clock that SetClockKeepingDisplay returns, not straight from
  // `now`.
  return "The calculator's clock was set to " + ClockText(SetClockKeepingDisplay(link, model, ClockAt(now))) + ".";
}

}  // namespace vantora
