#include "protocol/os_upgrade_plan.h"

#include <exception>
#include <utility>

#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/model_detection.h"
#include "protocol/os_upgrade.h"

namespace vantora {

std::string OsUpgradePlan::Summary(const std::string& current) const {
  return "Upgrading the " + std::string(model->name) + " from OS " + current + " to OS " + new_os + " (" +
         std::to_string(os.data.size()) + " bytes, " + (seconds ? DurationText(*seconds) : "its time shows as it goes") +
         " on this cable). The calculator takes nothing else until it has the whole OS.";
}

OsFileRead ReadOperatingSystem(const std::filesystem::path& file, const std::string& shown) {
  OsFileRead read;
  try {
    for (FlashPart& part : ReadFlashFile(file)) {
      if (part.header.type != kFlashOs) continue;
      read.os = std::move(part);
      return read;
    }
    read.refusal = "Cannot upgrade from \"" + shown + "\": it holds no operating system.";
  } catch (const std::exception& error) {
    read.refusal = error.what();
  }
  return read;
}

OsUpgradeCheck PlanOsUpgrade(TTI92& link, const FlashPart& os, bool boot_mode, bool force,
                             const std::string& shown) {
  OsUpgradeCheck check;
  const CalcModel& model = ModelOf(link);
  std::optional<std::uint8_t> hardware;
  std::string current = "none: it waits for one";
  if (boot_mode) {
    // Nothing to ask: the model set is the one the OS is checked against.
    hardware = model.hardware_id;
  } else if (const std::optional<VersionReply> version = AskVersion(link, model)) {
    hardware = version->hardware_id;
    current = version->os_version;
    if (version->battery_low && !force) {
      check.refusal = OsUpgradeRefusal{std::string(kLowBatteryReason) + ".", true};
      return check;
    }
  } else {
    current = "unknown";
  }
  if (const auto refusal = FlashPartRefusal(os.header, FlashTarget{model.calc_id, hardware})) {
    check.refusal = OsUpgradeRefusal{"Cannot upgrade from \"" + shown + "\": " + *refusal + ".", false};
    return check;
  }
  OsUpgradePlan plan;
  plan.model = &model;
  plan.current_os = current;
  plan.new_os = os.header.RevisionText();
  plan.os = os;
  plan.seconds = ExpectedSeconds(link.Cabletype, os.data.size());
  check.plan = std::move(plan);
  return check;
}

}  // namespace vantora
