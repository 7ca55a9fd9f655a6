/*
 * Receives the chosen Flash applications from the calculator, then asks for each one where to save
 * it. The two phases are separate: parts collect in memory while the link is in transfer mode, and
 * files are written after that mode has ended. A failure while receiving ends the first phase, but
 * the parts already received still go on to be saved. The result is true only when each was both
 * received and saved.
 */
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_family.h"
#include "files/file_writer_view.h"
#include "files/flash_file.h"
#include "link/exceptions.h"
#include "link/link_messages.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/flash_transfer.h"
#include "protocol/transfer.h"
#include "wizard/forwarding_view.h"
#include "wizard/wizard.h"

namespace vantora {

namespace {

// For the name "demo" and the extension "89k" the dialog offers "demo.89k" and filters on "*.89k".
// The fallback extension serves a family for which FlashFileExtension gives none.
SaveDialogSetup ApplicationSaveSetup(const std::string& name, FileFamily family, const std::filesystem::path& folder) {
  const std::string extension = FlashFileExtension(kFlashApplication, family).value_or("89k");
  SaveDialogSetup setup;
  setup.title = "Save the Flash application " + name;
  setup.default_extension = extension;
  setup.filter = FamilyTag(family) + " Flash applications|*." + extension;
  setup.file_name = name + "." + extension;
  setup.initial_folder = folder.string();
  return setup;
}

}  // namespace

bool Wizard::ReceiveApplications(const std::vector<VariableRow>& applications) {
  std::vector<FlashPart> received;
  // Set inside the try once the link is ready. The save loop reads it only for a received part,
  // and no part can exist before it is set.
  const CalcModel* model = nullptr;
  {
    TransferModeScope busy(context_);
    try {
      // The calculator stays ready from the variables' job, but that job may not have run.
      if (!link_.CheckReady()) throw ELinkError(kNotReadyMessage);
      model = &ModelOf(link_);
      for (const VariableRow& row : applications) {
        view_.SetLabel(TransferLabel::TransferState, "Transfer in progress.. (" + row.name + ")");
        // The progress callback ignores its counts and only lets the host handle its messages, so
        // the window stays responsive during a long transfer.
        received.push_back(ReceiveApplicationPart(link_, *model, row.name, [this](std::size_t, std::size_t) {
          host_.ProcessMessages();
        }));
      }
    } catch (const std::exception& error) {
      ShowErrorReport(host_, "receiving a Flash application", error);
      forwarding_->AddReportLine("Not every Flash application was received (" + std::to_string(received.size()) +
                                 " of " + std::to_string(applications.size()) + ").");
    }
    ShowStatus(context_, kIdleStatus);
  }
  // Saved once the link is free: a save dialog may stay open for long.
  bool all = received.size() == applications.size();
  for (const FlashPart& part : received) {
    const std::string& name = part.header.name;
    const auto target = view_.AskSaveFileName(ApplicationSaveSetup(name, model->file_family, SaveFolder()));
    if (!target) {
      forwarding_->AddReportLine("The Flash application " + name + " was received but not saved.");
      all = false;
      continue;
    }
    try {
      WriteFlashFile(*target, {part});
      RememberSaveFolder(*target);
      forwarding_->AddReportLine("The Flash application " + name + " was saved into " + target->string() + ".");
    } catch (const std::exception& error) {
      // A failed or cancelled save costs only that application; the loop goes on to the next.
      ShowErrorReport(host_, "saving a Flash application", error);
      forwarding_->AddReportLine("The Flash application " + name + " was not saved.");
      all = false;
    }
  }
  return all;
}

}  // namespace vantora
