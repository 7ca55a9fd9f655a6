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

// How the OS in a file stands to the one on the calculator.
enum class OsStep { Newer, Same, Older, Unknown };

// What an operating system upgrade will do, worked out before a byte of it is sent.
struct OsUpgradePlan {
  const CalcModel* model = nullptr;
  // "2.09"; "unknown" when the calculator does not say; "none: it waits for one" in boot mode.
  std::string current_os;
  std::string new_os;
  OsStep step = OsStep::Unknown;
  FlashPart os;
  std::optional<double> seconds;  // on a cable whose speed is known beforehand
  // Where the model named and the calculator's own word differ: "The settings say TI-89
  // Titanium, the calculator says it is a TI-89." Empty otherwise.
  std::string model_note;

  // What goes over the link; it refers to `os`.
  FlashItem Item() const { return FlashItem{kFlashOs, "", os.header.hardware_id, os.data}; }

  // "Upgrading the TI-89 from OS 2.09 to OS 3.10 (70000 bytes, about 73 seconds on this cable).
  // The calculator takes nothing else until it has the whole OS." An older OS or the same one
  // reads "Replacing OS 3.10 by the older OS 1.00 on the TI-89 (...)". `current` is how the
  // caller shows the calculator's text.
  std::string Summary(const std::string& current) const;
  // What came of it once the whole OS went: "The TI-89 now installs OS 1.00 in place of OS 3.10
  // (an older one) and starts again."
  std::string Outcome() const;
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
  // The calculator did not tell which model of its pair it is (an OS before 2.08 does not answer
  // the version request) and nobody named it: the model of that pair the file is made for, so
  // that the person can say whether it is one. Null otherwise.
  const CalcModel* unnamed = nullptr;
};

// The operating system part of a Flash file, read whole and checked; the refusal when the file
// is damaged or holds none. `shown` names the file in the messages.
struct OsFileRead {
  std::optional<FlashPart> os;
  std::string refusal;
};
OsFileRead ReadOperatingSystem(const std::filesystem::path& file, const std::string& shown);

// Who named the calculator's model where it may not tell it itself.
struct NamedModel {
  const CalcModel* model = nullptr;  // null: nobody (the model is found automatically)
  // How a message names the source, with its verb: "the settings say", "--model says".
  std::string says;
};

struct OsUpgradeOptions {
  // The calculator waits for an OS (boot mode) and answers nothing.
  bool boot_mode = false;
  // Low batteries do not refuse.
  bool force = false;
  NamedModel named;
};

// Checks the OS against the calculator the link talks to. Unless it waits for an OS (boot mode,
// where it answers nothing), the calculator is asked for its version (the link is ready): its
// hardware and batteries. The hardware the reply names is the model the OS goes to, and the link
// speaks as it from then on; without a reply the model named supplies it. `shown` names the file.
struct OsUpgradeCheck {
  std::optional<OsUpgradePlan> plan;
  std::optional<OsUpgradeRefusal> refusal;
};
OsUpgradeCheck PlanOsUpgrade(TTI92& link, const FlashPart& os, const OsUpgradeOptions& options,
                             const std::string& shown);

}  // namespace vantora
