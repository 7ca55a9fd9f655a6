/*
 * Decides whether an operating system from a Flash file may go to the connected calculator, and
 * words what will happen and what did. ReadOperatingSystem takes the part out of the file;
 * PlanOsUpgrade settles which model is on the line, checks the part against it and yields either a
 * plan or a refusal. The plan's Summary and Outcome then choose their wording by the step from the
 * current OS to the new one.
 */
#include "protocol/os_upgrade_plan.h"

#include <cctype>
#include <charconv>
#include <exception>
#include <utility>

#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/model_detection.h"
#include "protocol/os_upgrade.h"

namespace vantora {

namespace {

// "2.09" as (2, 9); nothing for what is no version ("unknown").
std::optional<std::pair<unsigned, unsigned>> ParseVersion(const std::string& text) {
  const std::size_t dot = text.find('.');
  // A dot at either end leaves one number empty, so ".09" and "2." are no versions.
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) return std::nullopt;
  unsigned major = 0;
  unsigned minor = 0;
  const char* end = text.data() + text.size();
  const auto [major_end, major_error] = std::from_chars(text.data(), text.data() + dot, major);
  const auto [minor_end, minor_error] = std::from_chars(text.data() + dot + 1, end, minor);
  // Both numbers must be read to their last character: "2.0.9" splits at its first dot, and the
  // rest "0.9" stops at the second one, so it is turned down.
  if (major_error != std::errc() || minor_error != std::errc() || major_end != text.data() + dot || minor_end != end) {
    return std::nullopt;
  }
  return std::pair{major, minor};
}

// Pairs compare by major number first, then minor, so "2.09" to "2.10" is (2, 9) to (2, 10) and
// Newer. A current OS given as "unknown" or "none: it waits for one" has no dot and gives Unknown.
OsStep StepBetween(const std::string& current, const std::string& next) {
  const auto from = ParseVersion(current);
  const auto to = ParseVersion(next);
  if (!from || !to) return OsStep::Unknown;
  if (*to == *from) return OsStep::Same;
  return *to < *from ? OsStep::Older : OsStep::Newer;
}

}  // namespace

std::string OsUpgradePlan::Summary(const std::string& current) const {
  const std::string name(model->name);
  std::string what;
  switch (step) {
    case OsStep::Older: what = "Replacing OS " + current + " by the older OS " + new_os + " on the " + name; break;
    case OsStep::Same: what = "Replacing OS " + current + " by the same OS on the " + name; break;
    case OsStep::Newer:
    // Without two comparable versions the text is that of an upgrade, with `current` put in as it
    // stands.
    case OsStep::Unknown: what = "Upgrading the " + name + " from OS " + current + " to OS " + new_os; break;
  }
  std::string text = what + " (" + std::to_string(os.data.size()) + " bytes, " +
                     (seconds ? DurationText(*seconds) : "its time shows as it goes") +
                     " on this cable). The calculator takes nothing else until it has the whole OS.";
  if (!model_note.empty()) text += " " + model_note;
  return text;
}

std::string OsUpgradePlan::Outcome() const {
  const std::string name(model->name);
  switch (step) {
    case OsStep::Older:
      return "The " + name + " was sent the older OS " + new_os + " in place of OS " + current_os +
             "; it installs it and starts again.";
    case OsStep::Same:
      return "The " + name + " was sent OS " + new_os + " again (the OS it had); it installs it and starts again.";
    case OsStep::Newer:
    case OsStep::Unknown: break;
  }
  return "The " + name + " was sent OS " + new_os + "; it installs it and starts again.";
}

// The first operating system part in the file is taken and later ones are not looked at.
// Exceptions do not leave this function: a file that cannot be read comes back as a refusal, like
// one without an OS.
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

OsUpgradeCheck PlanOsUpgrade(TTI92& link, const FlashPart& os, const OsUpgradeOptions& options,
                             const std::string& shown) {
  OsUpgradeCheck check;
  // `model` starts as the one the link speaks as and may be replaced below; each replacement also
  // goes to UseModel, so that link and plan agree on the model.
  const CalcModel* model = &ModelOf(link);
  // Only a model of the pair that answered can stand in for the calculator's own word.
  const CalcModel* named =
      options.named.model != nullptr && options.named.model->calc_id == model->calc_id ? options.named.model : nullptr;
  // Stays empty when the calculator gave no version and no fitting model was named; the check of
  // the part then has to do without it.
  std::optional<std::uint8_t> hardware;
  std::string current = "none: it waits for one";
  std::string note;
  if (options.boot_mode) {
    // Nothing to ask: the model set is the one the OS is checked against.
    hardware = model->hardware_id;
  } else if (const std::optional<VersionReply> version = AskVersion(link, *model)) {
    hardware = version->hardware_id;
    current = version->os_version;
    // The calculator's word on its hardware decides which model the OS goes to, and in which form.
    const CalcModel* told = ModelByIds(model->calc_id, version->hardware_id);
    // A model found by its ids counts only if its hardware id is the very one reported; otherwise
    // the model set before stays, while `hardware` keeps the reported value.
    if (told != nullptr && told->hardware_id == version->hardware_id) {
      if (named != nullptr && named != told) {
        note = options.named.says + " " + std::string(named->name) + ", the calculator says it is a " +
               std::string(told->name) + ".";
        // `says` now opens a sentence. The cast is needed because toupper is undefined for
        // negative char values.
        note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
      }
      model = told;
      UseModel(link, *model);
    }
    // A low battery is refused before the file is even compared with the model; `force` lifts this
    // refusal but not the one below.
    if (version->battery_low && !options.force) {
      check.refusal = OsUpgradeRefusal{std::string(kLowBatteryReason) + ".", true};
      return check;
    }
  } else {
    current = "unknown";
    // An OS before 2.08 does not answer: the model named speaks for it.
    if (named != nullptr) {
      hardware = named->hardware_id;
      model = named;
      UseModel(link, *model);
    }
  }
  if (const auto refusal = FlashPartRefusal(os.header, FlashTarget{model->calc_id, hardware})) {
    OsUpgradeRefusal refused{"Cannot upgrade from \"" + shown + "\": " + *refusal + ".", false};
    if (!hardware) {
      // Inserted before the closing full stop, so the addition stays inside the sentence.
      refused.reason.insert(refused.reason.size() - 1,
                            " (an OS older than 2.08 does not answer the version request)");
      // If the file's hardware id belongs to a model of the same pair, the refusal carries that
      // model, so the caller can tell which one would have to be named.
      const CalcModel* wanted = ModelByIds(model->calc_id, os.header.hardware_id);
      if (wanted != nullptr && wanted->hardware_id == os.header.hardware_id) refused.unnamed = wanted;
    }
    if (!note.empty()) refused.reason += " " + note;
    check.refusal = std::move(refused);
    return check;
  }
  OsUpgradePlan plan;
  plan.model = model;
  plan.current_os = current;
  plan.new_os = os.header.RevisionText();
  plan.step = StepBetween(current, plan.new_os);
  plan.os = os;
  // 600000 bytes on the serial cable make 600000 / 960 = 625 seconds, which Summary shows as
  // "about 10 minutes"; other cables leave this empty.
  plan.seconds = ExpectedSeconds(link.Cabletype, os.data.size());
  plan.model_note = std::move(note);
  check.plan = std::move(plan);
  return check;
}

}  // namespace vantora
