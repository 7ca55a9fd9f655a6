/*
 * Ties the wizard, the calculator link and the stored settings together for one run of the main
 * window. The constructor loads the settings, reads the command line, creates the wizard, opens
 * the link and starts the wizard; the first paint then runs a command-line task. OpenLink,
 * SetUpLink and SetUpModel carry the settings to link_, and the last arms a ready check that finds
 * or verifies the model. ApplyDialogSettings decides how much of this to repeat. loaded_ is the
 * shared record: SyncSettingsFromWizard brings the wizard's changes back into it before each save.
 */
#include "wizard/main_window_core.h"

#include <exception>
#include <system_error>

#include "link/exceptions.h"
#include "link/host_services.h"
#include "link/link_messages.h"
#include "link/ppdev_port_io.h"
#include "protocol/calc_model.h"
#include "protocol/model_detection.h"
#include "settings/last_model.h"
#include "settings/ini_store.h"
#include "wizard/fargo_backup_update.h"
#include "wizard/settings_dialog_logic.h"

namespace vantora {

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kMainWindowTimeout = 2000;

// The model setting is not filled in here; SetUpModel sets it once the wizard exists.
WizardOptions OptionsFrom(const LoadedSettings& loaded, const StartupEnvironment& environment) {
  WizardOptions options;
  options.auto_next = loaded.window.AutoNext;
  options.store_folders = loaded.record.StoreFolders;
  options.autocollect_libraries = loaded.record.AutocollectLibraries;
  options.fargo1_library_dir = loaded.record.Fargo1LibraryDir;
  options.fargo2_library_dir = loaded.record.Fargo2LibraryDir;
  options.own_folder = environment.own_folder;
  options.temp = TempFilePaths{loaded.record.DataTempFile, loaded.record.IndexTempFile};
  options.file_list = loaded.window.FileList;
  options.history = loaded.window.History;
  options.website = loaded.record.Website.empty() ? environment.default_website : loaded.record.Website;
  return options;
}

// The second load runs inside the handler, outside the try, so an exception from it would leave
// the constructor.
LoadedSettings LoadFrom(const StartupEnvironment& environment, HostServices& host) {
  try {
    const IniStore store(environment.settings_file);
    return LoadSettings(store, environment.screen, environment.own_folder.string(),
                        environment.documents_folder.string());
  } catch (const std::exception& error) {
    // An unreadable store must not keep the program from starting; the defaults stand in.
    host.MessageBox("The settings could not be read, so the defaults are used.\r" + std::string(error.what()),
                    MsgIcon::Warning, MsgButtons::Ok);
    return LoadSettings(IniStore(fs::path()), environment.screen, environment.own_folder.string(),
                        environment.documents_folder.string());
  }
}

}  // namespace

MainWindowCore::MainWindowCore(HostServices& host, WizardView& view, StartupEnvironment environment)
    : host_(host),
      view_(view),
      environment_(std::move(environment)),
      lamp_relay_([this] {
        // wizard_ is created later in the constructor, so a signal that comes earlier is dropped
        // instead of reaching a null pointer.
        if (wizard_) wizard_->CalculatorAnswered(CalculatorText());
      }),
      link_(host) {
  link_.CalcReadyIndicator = &lamp_relay_;
  loaded_ = LoadFrom(environment_, host_);
  params_ = ReadCommandLine(environment_.arguments, host_);
  StartupFileChecks(params_, host_, view_, environment_.own_folder, loaded_.window.History[0],
                    environment_.temporary_folders);

  // Must come after the settings are loaded, which give its options, and before OpenLink, because
  // SetUpModel uses wizard_.
  wizard_ = std::make_unique<Wizard>(link_, host_, view_, OptionsFrom(loaded_, environment_));
  wizard_->SetCommandLine({params_.CommandLineMode, params_.commands.Contains(cmdExit), params_.first_file});
  // The same two closing steps as in FormCloseQuery, in the same order, but the temporary files
  // are left alone.
  wizard_->on_exit = [this] {
    SaveSettings();
    ClosePortOnSerial();
  };

  link_.TimeOut = kMainWindowTimeout;
  loaded_.record.StoreFolders = true;
  demo_device_ = environment_.serial_device_for_run.has_value();
  // A demo run counts as having a cable, so ApplyDialogSettings compares settings instead of
  // taking its first-choice branch.
  cable_chosen_ = loaded_.cable_chosen || demo_device_;
  OpenLink();
  wizard_->Start();
  // Named once, where the person looks first; what was used instead is in the same line.
  if (!loaded_.problems.empty()) {
    std::string status;
    for (const std::string& problem : loaded_.problems) status += (status.empty() ? "" : " ") + problem;
    view_.SetStatusText(status);
  }
}

MainWindowCore::~MainWindowCore() = default;

// The order matters: port access is in place before the lines are touched, and SetUpLink sets the
// cable type before CableNeedsOpening looks at it. Without port access in the environment, the
// link keeps what it has.
void MainWindowCore::OpenLink() {
  if (environment_.port_io) link_.SetPortIO(environment_.port_io);
  link_.ReleaseLines();
  link_.SerialPort = &serial_port_;
  SetUpLink();
  // Remembers what the link was set up with, so ApplyDialogSettings can tell a later change from
  // an unchanged record.
  link_settings_ = loaded_.record;
  if (CableNeedsOpening(link_.Cabletype)) link_.OpenPort();
}

void MainWindowCore::SetUpLink() {
  const SettingsRecord& record = loaded_.record;
  serial_port_.SetCommPort(static_cast<TCommPort>(record.PortIndex));
  serial_port_.SetDevice(demo_device_ ? *environment_.serial_device_for_run : record.SerialDevice);
  link_.UsbCable = record.UsbCable;
  // The demo's calculator hangs on a serial device whatever cable the store names. Without a
  // chosen cable there is none: a default port may be a console or a modem.
  link_.Cabletype = demo_device_ ? CableType::Serial : cable_chosen_ ? record.Cable : CableType::None;
  // The index must lie within the address table whatever the cable; at() throws for one beyond it.
  link_.PortAdress = LptAddresses.at(record.PortIndex);
  SetUpModel();
}

void MainWindowCore::SetUpModel() {
  // Forgets the model of an earlier search, so CalculatorText does not show it and the next search
  // starts from the remembered model.
  found_.reset();
  wizard_->Options().model_setting = loaded_.record.Model;
  // A setting that names a model only has the calculator checked against it; one that names none
  // leads to a search.
  if (const CalcModel* model = ModelBySetting(loaded_.record.Model)) {
    UseModel(link_, *model);
    ArmSetModelCheck(*model);
  } else {
    ArmModelDetection();
  }
  view_.ShowCalculatorModel(CalculatorText());
}

// Both failure paths, an exception from the search and an empty result, arm the check again before
// they throw, so the search is repeated at a later ready check.
void MainWindowCore::ArmModelDetection() {
  link_.FirstReadyCheck = [this] {
    std::optional<FoundModel> found;
    try {
      // The model of this run's last search, else the last run's, is tried first.
      const CalcModel* last = found_ ? found_->model : ModelBySetting(ReadLastModel());
      // When neither an earlier search nor the remembered setting gives a model, the search starts
      // with the one link_ is set to now.
      found = FindModel(link_, last != nullptr ? *last : ModelOf(link_));
    } catch (...) {
      // A busy calculator is still to be found by the next check.
      ArmModelDetection();
      throw;
    }
    if (!found) {
      ArmModelDetection();
      throw ELinkError(kNotReadyMessage);
    }
    // The demo's calculator says nothing about the one on the person's cable.
    if (!DemoRun()) RememberLastModel(std::string(found->model->setting));
    // Stored before the view is updated, because CalculatorText reads found_; moved only after
    // RememberLastModel has used the local.
    found_ = std::move(found);
    view_.ShowCalculatorModel(CalculatorText());
    view_.SetStatusText("Calculator: " + CalculatorText());
    return true;
  };
}

// The check keeps a reference to the model, so callers must pass one that outlives it, not a local
// copy. As with the search, each failure arms the check again before throwing.
void MainWindowCore::ArmSetModelCheck(const CalcModel& model) {
  link_.FirstReadyCheck = [this, &model] {
    // Several models can share a calc_id, so every matching name is listed: two matches give
    // "Choose A or B as the model in the settings".
    const auto advice = [](const CalcModel& answered) {
      std::string names;
      for (const CalcModel* member : kModels) {
        if (member->calc_id == answered.calc_id) names += (names.empty() ? "" : " or ") + std::string(member->name);
      }
      return "Choose " + names + " as the model in the settings (or Automatic, which finds it).";
    };
    bool ready = false;
    try {
      ready = ReadyAsSetModel(link_, model, advice);
    } catch (...) {
      ArmSetModelCheck(model);
      throw;
    }
    if (!ready) {
      ArmSetModelCheck(model);
      throw ELinkError(kNotReadyMessage);
    }
    return true;
  };
}

// A model fixed in the settings wins over a found one. With neither, the text is empty, as before
// the first successful search.
std::string MainWindowCore::CalculatorText() const {
  if (const CalcModel* model = ModelBySetting(loaded_.record.Model)) return std::string(model->name);
  return found_ ? found_->Describe() : std::string();
}

std::vector<std::string> MainWindowCore::KestrelArguments() const {
  // Goes by the environment, not by demo_device_, so the argument stays even after
  // ApplyDialogSettings has moved the link to another cable.
  if (environment_.serial_device_for_run) return {"--demo"};
  return {};
}

void MainWindowCore::ApplyDialogSettings() {
  const SettingsRecord& record = loaded_.record;
  WizardOptions& options = wizard_->Options();
  options.store_folders = record.StoreFolders;
  options.autocollect_libraries = record.AutocollectLibraries;
  options.fargo1_library_dir = record.Fargo1LibraryDir;
  options.fargo2_library_dir = record.Fargo2LibraryDir;

  // The first applied dialog counts as the choice of a cable, so the link is opened even when the
  // record is unchanged.
  if (!cable_chosen_) {
    cable_chosen_ = true;
    OpenLink();
  } else if (LinkSettingsChanged(link_settings_, record)) {
    // The old link settings with only the new model put in: if they still differ from the record,
    // more than the model changed. A new model on port 0 as before gives false; a new model and a
    // move from port 0 to 1 gives true.
    SettingsRecord same_model = link_settings_;
    same_model.Model = record.Model;
    const bool cable_changed = LinkSettingsChanged(same_model, record);
    if (!cable_changed || (demo_device_ && record.Cable == link_settings_.Cable)) {
      // Another model needs no other cable: the open one stays. Another port or device on the
      // same cable is the person's choice for this run; the demo's calculator is what it talks to.
      if (record.Model != link_settings_.Model) SetUpModel();
      link_settings_ = record;
    } else {
      // Cleared before OpenLink, since SetUpLink would otherwise choose the demo's serial device
      // again.
      demo_device_ = false;
      // Must precede OpenLink: the port is closed according to link_.Cabletype, which SetUpLink
      // overwrites with the new cable.
      ClosePortOnSerial();
      // The printer port stays claimed once used; fresh port access lets go of it.
      if (!environment_.port_io) link_.SetPortIO(std::make_shared<PpdevPortIO>());
      OpenLink();
    }
  }
  SaveSettings();
}

std::vector<UsbLinkFound> MainWindowCore::FindUsbLinks() const {
  // The qualified name reaches the free function; an unqualified call would find this method and
  // recurse without end.
  return environment_.find_usb_links ? environment_.find_usb_links() : vantora::FindUsbLinks();
}

void MainWindowCore::FormPaint() {
  if (!first_paint_pending_) return;
  // Cleared first: the steps below let the event loop run, which paints again.
  first_paint_pending_ = false;
  if (loaded_.record.ShowCredits) view_.ShowCreditsList();
  // A demo run changes nothing stored, so it does not offer to write the file associations.
  if (!environment_.serial_device_for_run) {
    AssociationCheck(host_, environment_.associations, environment_.program_path, loaded_.record.CheckRegistry);
  }

  const bool exit = params_.commands.Contains(cmdExit);
  if (params_.CommandLineMode && params_.commands.Contains(cmdSend)) {
    wizard_->SetTaskButtonDown(TaskButton::Send);
    // With cmdExit the sequence lacks its final 9: {0, 4, 5} instead of {0, 4, 5, 9}. The
    // conversion below drops its 9 in the same way.
    wizard_->ArmTask(tkCommandSend, exit ? MakeTaskSequence({0, 4, 5}) : MakeTaskSequence({0, 4, 5, 9}));
    wizard_->FillStepList();
    wizard_->SetStepIndex(1);
    wizard_->NextBtnClick(StepSender::Window);
  }
  // Asks the wizard for its mode at this point, after a send above may have run, rather than the
  // mode parsed at startup.
  if (wizard_->CommandLineMode() && params_.commands.Contains(cmdConvert)) {
    wizard_->SetConvertFields(params_.first_file, params_.second_file);
    wizard_->ArmTask(tkConvertText, exit ? MakeTaskSequence({0, 8}) : MakeTaskSequence({0, 8, 9}));
    wizard_->FillStepList();
    wizard_->NextBtnClick(StepSender::Window);
  }
  view_.LayoutInfoPanel();
}

void MainWindowCore::FormCloseQuery() {
  const WizardOptions& options = wizard_->Options();
  // The error_code overloads do not throw for a failed removal, so saving and closing the port
  // still follow.
  std::error_code ignored;
  fs::remove(options.temp.index, ignored);
  fs::remove(options.temp.data, ignored);
  SaveSettings();
  ClosePortOnSerial();
}

// Runs opposite to ApplyDialogSettings, which copies from the record to the wizard. The three file
// list flags are held twice, in window.FileList and in the record, and both copies are set here.
void MainWindowCore::SyncSettingsFromWizard() {
  const WizardOptions& options = wizard_->Options();
  loaded_.window.AutoNext = options.auto_next;
  loaded_.window.History = options.history;
  loaded_.window.FileList = options.file_list;
  loaded_.record.ExtensionFilter = options.file_list.ShowExtensions;
  loaded_.record.ShowFargo1Files = options.file_list.ShowFargo1;
  loaded_.record.ShowFargo2Files = options.file_list.ShowFargo2;
}

void MainWindowCore::SaveSettings() {
  SyncSettingsFromWizard();
  // The sync above runs in a demo too, so loaded_ stays current; only the writing is left out.
  if (DemoRun()) return;
  if (collect_window_settings) collect_window_settings(loaded_.window);
  // A failed save is shown and not passed on, so callers still go on to close the port.
  try {
    IniStore store(environment_.settings_file);
    vantora::SaveSettings(store, loaded_.record, loaded_.window, cable_chosen_);
    store.Save();
  } catch (const std::exception& error) {
    host_.MessageBox("The settings could not be saved.\r" + std::string(error.what()), MsgIcon::Error,
                     MsgButtons::Ok);
  }
}

void MainWindowCore::ClosePortOnSerial() {
  // Uses the same test as OpenLink, so only cable types that are opened there get closed.
  if (CableNeedsOpening(link_.Cabletype)) link_.ClosePort();
}

}  // namespace vantora
