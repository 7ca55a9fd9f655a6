#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "files/flash_file.h"
#include "protocol/flash_transfer.h"

namespace vantora {

struct CalcModel;
class TTI92;

// What an operating system upgrade will do, worked out before a byte of it is sent.
struct OsUpgradePlan {
  const CalcModel* model = nullptr;
  // "2.09"; "unknown" when the calculator does not say; "none: it waits for one" in boot mode.
  std::string current_os;
  std::string new_os;
  FlashPart os;
  std::optional<double> seconds;  // on a cable whose speed is known beforehand

  // What goes over the link; it refers to `os`.
  FlashItem Item() const { return FlashItem{kFlashOs, "", os.header.hardware_id, os.data}; }

  // "Upgrading the TI-89 from OS 2.09 to OS 3.10 (70000 bytes, about 73 seconds on this cable).
  // The calculator takes nothing else until it has the whole OS." `current` is how the caller
  // shows the calculator's text.
  std::string Summary(const std::string& current) const;
};

// Low batteries refuse an upgrade: the sentence without its full stop, for what may follow.
inline constexpr const char* kLowBatteryReason =
    "The calculator's batteries are low: an upgrade that stops half way leaves it without an OS. Change them "
    "first";

// Why an upgrade does not go, as whole sentences without what follows from it ("Nothing was
// sent."). A low battery is the one refusal forcing overrides.
struct OsUpgradeRefusal {
  std::string reason;
  bool low_battery = false;
};

// The operating system part of a Flash file, read whole and checked; the refusal when the file
// is damaged or holds none. `shown` names the file in the messages.
struct OsFileRead {
  std::optional<FlashPart> os;
  std::string refusal;
};
OsFileRead ReadOperatingSystem(const std::filesystem::path& file, const std::string& shown);

// Checks the OS against the calculator the link talks to. Unless it waits for an OS (boot mode,
// where it answers nothing), the calculator is asked for its version (the link is ready): its
// hardware and batteries. `shown` names the file.
struct OsUpgradeCheck {
  std::optional<OsUpgradePlan> plan;
  std::optional<OsUpgradeRefusal> refusal;
};
OsUpgradeCheck PlanOsUpgrade(TTI92& link, const FlashPart& os, bool boot_mode, bool force,
                             const std::string& shown);

}  // namespace vantora
