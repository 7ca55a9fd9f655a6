/*
 * Sends an operating system file to the calculator as one wizard task. The single chosen file is
 * read, a ready check finds out whether the calculator answers, a plan is made for that file and
 * link, the person confirms it, and the transfer is repeated until it succeeds or the person gives
 * up. What is learned on the way (boot mode, a named model, force) collects in one options object,
 * so each new planning sees the earlier answers. A refusal or a No ends in OsTaskEnds, which keeps
 * the outcome text and corrects the help line, while success stores the plan's outcome and clicks
 * Next.
 */
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "link/exceptions.h"
#include "link/host_services.h"
#include "link/link_messages.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/os_upgrade.h"
#include "protocol/os_upgrade_plan.h"
#include "settings/last_model.h"
#include "wizard/forwarding_view.h"
#include "wizard/wizard.h"

namespace vantora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNothingSent = "Nothing was sent.";

constexpr const char* kNoAnswerQuestion =
    "The calculator does not answer.\r\rIf it shows \"Waiting to receive\" (an upgrade broke off), it waits for an "
    "operating system and answers nothing else: Yes sends the operating system to it now.\rOtherwise check that "
    "the calculator is on and the cable plugged in, click No and start the task again.";

}  // namespace

// Null means that no Flash model can be named, and UpgradeOperatingSystem then refuses instead of
// guessing. A model set in the settings that is not a Flash model also gives null, without a look
// at the last one seen.
const CalcModel* Wizard::ModelWaitingForOs() {
  // A model set or found in this run is what the link speaks as; one still to be found is
  // taken to be the last one seen, if that was a Flash model.
  if (const CalcModel* set = ModelBySetting(options_.model_setting)) return set->flash ? set : nullptr;
  // With no FirstReadyCheck waiting, no model is still to be found, so the link's present model
  // counts.
  if (!link_.FirstReadyCheck) return ModelOf(link_).flash ? &ModelOf(link_) : nullptr;
  const CalcModel* last = ModelBySetting(ReadLastModel());
  return last != nullptr && last->flash ? last : nullptr;
}

// The outcome has to be a whole sentence, because the hint is put right behind it: "Nothing was
// sent. To choose another file, click Previous!"
void Wizard::OsTaskEnds(const std::string& outcome) {
  os_outcome_ = outcome;
  // The page said the OS is being sent; it is not.
  view_.SetHelpLine(outcome + " To choose another file, click Previous!");
}

void Wizard::UpgradeOperatingSystem() {
  forwarding_->ClearJobList();
  const std::vector<std::string> chosen = SelectedFileNames();
  // Returns only from the lambda, so each use needs its own return after it. It is used only
  // before SendOperatingSystem is first called, which is what makes kNothingSent true.
  const auto refuse = [this](const std::string& reason) {
    forwarding_->AddReportLine(reason);
    forwarding_->AddReportLine(kNothingSent);
    OsTaskEnds(kNothingSent);
    host_.MessageBox(reason + "\r" + kNothingSent, MsgIcon::Error, MsgButtons::Ok);
  };
  // Refuses an empty selection as well as several files; front() below needs at least one.
  if (chosen.size() != 1) {
    refuse("Select one operating system file (.89u, .9xu, .v2u) on the page before.");
    return;
  }
  const fs::path file = CurrentFolder() / chosen.front();
  const std::string shown = file.filename().string();
  forwarding_->AddJobLine(shown);
  const OsFileRead read = ReadOperatingSystem(file, shown);
  if (!read.os) {
    refuse(read.refusal);
    return;
  }

  // When the settings give no model, the named model stays null, and the person may be asked for
  // it further down.
  OsUpgradeOptions options{false, false, {ModelBySetting(options_.model_setting), "the settings say"}};
  try {
    // A plain "not ready" becomes an exception, so that it reaches the same question as an error
    // on the link.
    if (!link_.CheckReady()) throw ELinkError(kNotReadyMessage);
  } catch (const EDeviceUnavailable& error) {
    // Kept apart from the other errors: without a usable device, asking whether the calculator
    // waits for an OS would lead nowhere.
    refuse(error.what());
    return;
  } catch (const std::exception& error) {
    // The busy case is known by its text alone, so whoever throws it must use kBusyMessage
    // unchanged.
    if (std::string(error.what()) == kBusyMessage) {
      refuse(error.what());
      return;
    }
    if (host_.MessageBox(kNoAnswerQuestion, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes) {
      forwarding_->AddReportLine("The calculator did not answer. " + std::string(kNothingSent));
      OsTaskEnds(std::string("The calculator did not answer. ") + kNothingSent);
      return;
    }
    const CalcModel* model = ModelWaitingForOs();
    if (model == nullptr) {
      refuse("A calculator waiting for an operating system does not tell its model: choose it in the settings "
             "(Model), then start the task again.");
      return;
    }
    // The link has to speak as this model before PlanOsUpgrade works with it.
    UseModel(link_, *model);
    options.boot_mode = true;
  }

  OsUpgradeCheck check = PlanOsUpgrade(link_, *read.os, options, shown);
  // A model from the settings is not questioned here; only a file made for one model of a pair,
  // with nothing named yet, leads to the question.
  if (check.refusal && check.refusal->unnamed != nullptr && options.named.model == nullptr) {
    // An old OS does not tell which model of its pair it is: the person does.
    const std::string name(check.refusal->unnamed->name);
    const std::string question = "The calculator does not tell which model it is (an OS older than 2.08 does not "
                                 "answer the version request). \"" + shown + "\" is made for the " + name +
                                 ".\r\rIs the calculator a " + name + "?";
    if (host_.MessageBox(question, MsgIcon::Question, MsgButtons::YesNoDefaultNo) == MsgAnswer::Yes) {
      options.named = {check.refusal->unnamed, "you said"};
      check = PlanOsUpgrade(link_, *read.os, options, shown);
    }
  }
  if (check.refusal && check.refusal->low_battery) {
    const std::string question = check.refusal->reason + "\r\rSend the operating system all the same?";
    if (host_.MessageBox(question, MsgIcon::Warning, MsgButtons::YesNo) != MsgAnswer::Yes) {
      forwarding_->AddReportLine(check.refusal->reason);
      forwarding_->AddReportLine(kNothingSent);
      OsTaskEnds(kNothingSent);
      return;
    }
    // Planned again with force set, because the refused check is no basis for sending. A refusal
    // for another reason can still come back and ends the task below.
    options.force = true;
    check = PlanOsUpgrade(link_, *read.os, options, shown);
  }
  if (check.refusal) {
    refuse(check.refusal->reason);
    return;
  }
  // The plan is read without a test: each refusal has returned by now.
  const OsUpgradePlan& plan = *check.plan;
  const std::string summary = plan.Summary(plan.current_os);
  // Yes erases the calculator's OS: it is never the answer Enter gives.
  if (host_.MessageBox(summary + "\r\rGo on?", MsgIcon::Question, MsgButtons::YesNoDefaultNo) != MsgAnswer::Yes) {
    forwarding_->AddReportLine(kNothingSent);
    OsTaskEnds(std::string(kNothingSent) + " The calculator keeps its operating system.");
    return;
  }
  forwarding_->AddReportLine(summary);
  for (;;) {
    os_transfer_running_ = true;
    bool sent = false;
    try {
      sent = SendOperatingSystem(context_, plan.Item(), options.boot_mode);
    } catch (...) {
      // An exception passes on after the same clean-up, with no offer to start again. Only a false
      // result leads to that offer.
      os_transfer_running_ = false;
      view_.DropStopQuestion();
      throw;
    }
    os_transfer_running_ = false;
    view_.DropStopQuestion();
    if (sent) {
      os_outcome_ = plan.Outcome();
      forwarding_->AddReportLine(os_outcome_);
      ClickNextButton();
      return;
    }
    const std::string again =
        std::string("The operating system was not sent whole.\r\r") + kWaitingForOs + "\r\rStart it again now?";
    if (host_.MessageBox(again, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes) {
      OsTaskEnds("The operating system was not sent whole: the calculator may wait for one.");
      return;
    }
    // However it broke off, the calculator may wait for an OS now and answer no ready check.
    LetTheLineSettle(link_);
    // The plan is not made anew for another try; only the boot mode handed to SendOperatingSystem
    // changes.
    options.boot_mode = true;
    forwarding_->AddReportLine("The operating system is sent again.");
  }
}

}  // namespace vantora
