/*
 * Puts Fargo on a TI-92 in three steps: save the calculator's content, send the preinstalled
 * backup, then send the content back. The steps are separate Wizard methods linked by members:
 * FargoReceiveContent sets the backup file, the version tag and the saved flag, and the later two
 * rely on them. FargoSendBackup refuses to run without the flag. ClickNextButton moves the wizard
 * on when a step succeeds.
 */
#include "wizard/fargo_install.h"

#include <filesystem>
#include <string>
#include <vector>

#include "files/save_as_92g.h"
#include "protocol/calc_model.h"
#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/backup_receive.h"
#include "protocol/directory_listing.h"
#include "protocol/send_job.h"
#include "protocol/variable_receive.h"
#include "wizard/forwarding_view.h"
#include "wizard/wizard.h"

namespace vantora {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kCalculatorRestart = 2000;

bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::optional<std::string> FargoVersionTag(const std::string& rom_version) {
  // The text needs one character, a separator and at least one more. The separator is replaced
  // whatever it is: "1.12" becomes "1_12".
  if (rom_version.size() < 3) return std::nullopt;
  return rom_version.substr(0, 1) + "_" + rom_version.substr(2);
}

std::string FargoBackupName(bool new_fargo, const std::string& tag) {
  // With new_fargo and the tag "1_12" this gives "fargo2-1_12.92b".
  return std::string(new_fargo ? "fargo2-" : "fargo1-") + tag + ".92b";
}

fs::path FindFargoBackup(const std::string& name, const fs::path& own_folder, const std::string& fargo1_library_dir,
                         const std::string& fargo2_library_dir) {
  // The program's own folder wins, then the Fargo1 library folder, then the Fargo2 one.
  if (!own_folder.empty() && IsFile(own_folder / name)) return own_folder / name;
  // The library folders' texts end with their separator, as the send job reads them.
  for (const std::string& folder : {fargo1_library_dir, fargo2_library_dir}) {
    if (!folder.empty() && IsFile(fs::path(folder + name))) return fs::path(folder + name);
  }
  // The bare name is a fallback, not a find: the caller must still test whether that file exists.
  return fs::path(name);
}

fs::path StandardPackFor(const fs::path& backup_file) {
  // The first six characters carry the generation, so "fargo2-1_12.92b" leads to
  // "fargo2-standardpack.92g" in the same folder.
  return backup_file.parent_path() / (backup_file.filename().string().substr(0, 6) + "-standardpack.92g");
}

bool Wizard::FargoReceiveContent() {
  // Cleared first, so that each early return below leaves FargoSendBackup refusing to run.
  fargo_content_saved_ = false;
  // The check finds the model when it is still to be found; a failed one is reported by the
  // ROM version request that follows.
  try {
    link_.CheckReady();
  } catch (const std::exception&) {
  }
  if (const CalcModel& model = ModelOf(link_); model.kind != ModelKind::Ti92) {
    host_.MessageBox("Fargo runs on a TI-92 only, and the calculator is a " + std::string(model.name) +
                         ". Nothing was changed on it.\rThe " + std::string(model.name) +
                         " runs assembly programs without Fargo: send them as files.",
                     MsgIcon::Information, MsgButtons::Ok);
    return false;
  }
  const std::string rom_version = GetRomVer(context_);
  const auto tag = vantora::FargoVersionTag(rom_version);
  if (!tag) {
    host_.MessageBox("The calculator reported the ROM version \"" + rom_version +
                         "\", which is too short to choose a preinstalled Fargo-backup.\rCheck the link and try again.",
                     MsgIcon::Error, MsgButtons::Ok);
    return false;
  }
  fargo_version_tag_ = *tag;
  const std::string name = FargoBackupName(new_fargo_, *tag);
  fargo_backup_file_ = FindFargoBackup(name, options_.own_folder, options_.fargo1_library_dir,
                                       options_.fargo2_library_dir);
  // Tested before the variables are requested, so a missing backup ends the step before the long
  // transfer begins.
  if (!IsFile(fargo_backup_file_)) {
    const std::string generation = new_fargo_ ? "Fargo2" : "Fargo1";
    const std::string page = InfoAddress() + *tag + "/";
    const MsgAnswer answer = host_.MessageBox(
        "A preinstalled " + generation + "-backup for your ROM (v" + rom_version + ") could not be found.\r" +
            "You need the file: \"" + name + "\" for your calculator.\r\r" + "Please go to " + page +
            " to get the file!\rDo you want to go there now?",
        MsgIcon::Error, MsgButtons::YesNo);
    if (answer == MsgAnswer::Yes) view_.OpenUrl(page);
    return false;
  }
  view_.SetHelpLine("Please wait, Vantora is requesting all variables on the calculator..");
  if (!FetchDirectoryList(context_)) return false;
  forwarding_->ClearJobList();
  for (const VariableRow& row : directory_rows_) forwarding_->AddJobLine(row.name);
  // The variables go through the temporary folder and are then packed into one content file in the
  // program's own folder, where FargoSendContent looks for it.
  if (!ReceiveAll(context_, options_.temp, directory_rows_)) return false;
  if (!SaveAs92g(context_, SaveOptions(), options_.own_folder / kContentFileName, false, kContentComment, false)) {
    return false;
  }
  // Set only once the content file is written, and before ClickNextButton, so a step started from
  // there already sees it.
  fargo_content_saved_ = true;
  ClickNextButton();
  return true;
}

void Wizard::FargoSendBackup() {
  forwarding_->ClearJobList();
  if (!fargo_content_saved_) {
    host_.MessageBox(kContentNotSavedText, MsgIcon::Warning, MsgButtons::Ok);
    return;
  }
  // One saved content allows one attempt. After a failed send the flag stays cleared, and
  // FargoReceiveContent must succeed again before the next try.
  fargo_content_saved_ = false;
  if (SendFileList(context_, SendSettings(), view_, {fargo_backup_file_})) ClickNextButton();
}

void Wizard::FargoSendContent() {
  forwarding_->ClearJobList();
  // The calculator restarts after a backup; nothing on the window may start meanwhile.
  host_.Sleep(kCalculatorRestart);
  const fs::path content = options_.own_folder / kContentFileName;
  // A missing content file or a failed send does not end the step; the standard pack is still
  // dealt with below.
  if (IsFile(content) && SendFileList(context_, SendSettings(), view_, {content})) ClickNextButton();
  const fs::path pack = StandardPackFor(fargo_backup_file_);
  if (IsFile(pack)) {
    if (host_.MessageBox("Do you want to send some necessary files to? (Standardpack)", MsgIcon::Question,
                         MsgButtons::YesNo) == MsgAnswer::Yes) {
      if (SendFileList(context_, SendSettings(), view_, {pack})) ClickNextButton();
    }
    // When the pack lies beside the backup, the web page is not offered, whatever the answer was.
    return;
  }
  const std::string page = InfoAddress() + fargo_version_tag_ + "/";
  const MsgAnswer answer = host_.MessageBox(
      "You have now got Fargo on your calculator!\rIf the screen is black, raise the contrast by pressing <romb> + "
      "\"-\".\r\rTips!\rGo to " +
          page + "\rto get a standardpack of files needed to run Fargo.\rDo you want to go there now?",
      MsgIcon::Information, MsgButtons::YesNo);
  if (answer != MsgAnswer::Yes) return;
  view_.OpenUrl(page);
  // Reached only after a Yes. With a serial cable the program is asked to end once the page was
  // opened; with other cable types it goes on.
  if (link_.Cabletype == CableType::Serial) {
    end_requested_ = true;
    view_.RequestProgramEnd();
  }
}

}  // namespace vantora
