#pragma once

#include <optional>
#include <string>

#include "protocol/calc_model.h"

namespace vantora {

class TTI92;

// What a Flash model's version reply says.
struct VersionReply {
  std::string os_version;    // "2.09"
  std::string boot_version;  // "2.01"
  bool battery_low = false;
  std::uint8_t hardware_id = 0;
};

// The calculator a ready check found.
struct FoundModel {
  const CalcModel* model = nullptr;
  // False when only its pair is known (a Flash model whose OS does not answer the version request);
  // model is then the first of the pair.
  bool exact = true;
  std::optional<VersionReply> version;
  // "TI-89 Titanium (OS 3.10)", "TI-92", "TI-89 or TI-89 Titanium".
  std::string Describe() const;
};

// Asks a Flash model for its version; nothing when it does not answer (an OS before 2.08 may not).
std::optional<VersionReply> AskVersion(TTI92& link, const CalcModel& model);

// Checks that a calculator is ready and finds its model: the ids of `first` (the model set or last
// seen) are tried first, then the other ones, since how a calculator answers another model's id is
// not known. The link speaks as the model found afterwards. Nothing when no calculator answered;
// a calculator that answers busy raises as CheckReady does.
std::optional<FoundModel> FindModel(TTI92& link, const CalcModel& first);

}  // namespace vantora
