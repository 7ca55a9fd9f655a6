#pragma once

#include <functional>
#include <optional>
#include <string>

#include "link/exceptions.h"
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
// not known. The first try waits only kFirstTryWait, the rest the link's time-out; an answer
// to either id counts while the second one waits. The link speaks as the model found
// afterwards. Nothing when no calculator answered; a calculator that answers busy raises as
// CheckReady does.
std::optional<FoundModel> FindModel(TTI92& link, const CalcModel& first);

// A calculator answers a ready check within tens of milliseconds; a wait this long for the first
// of the ids tried costs little when the other model is on the line.
inline constexpr std::uint16_t kFirstTryWait = 200;

// A calculator answered the ready check, but as another model than the one set. Passed on by
// CheckReady as the cause the person must act on.
class EWrongModel : public EDeviceUnavailable {
 public:
  EWrongModel(const std::string& message, const CalcModel& answered)
      : EDeviceUnavailable(message), answered_(&answered) {}
  // The first model of the pair that answered.
  const CalcModel& Answered() const { return *answered_; }

 private:
  const CalcModel* answered_;
};

// "A calculator answered, but as a TI-89 or TI-89 Titanium, not as the TI-92 that is set." then
// `how_to_set` on a line of its own.
std::string WrongModelText(const CalcModel& set, const CalcModel& answered, const std::string& how_to_set);

// The ready check as the model set: true when it answers as that model. A calculator that
// answers as another model (to the set model's ids, or to the other ones, tried once for a
// short while after the set ones stayed silent) raises EWrongModel with WrongModelText;
// `how_to_set` is what the front end tells the person to do about the model that answered.
// False when nobody answered.
using WrongModelAdvice = std::function<std::string(const CalcModel& answered)>;
bool ReadyAsSetModel(TTI92& link, const CalcModel& set, const WrongModelAdvice& how_to_set);

}  // namespace vantora
