#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/indicator.h"
#include "link/usb_link_finder.h"
#include "link/serial_port.h"
#include "link/tti92.h"
#include "protocol/model_detection.h"
#include "wizard/command_line.h"
#include "wizard/fargo_backup_update.h"
#include "wizard/file_associations.h"
#include "wizard/settings.h"
#include "wizard/wizard.h"

namespace vantora {

class HostServices;
class PortIO;
class WizardView;

// What the main window's start-up needs from the machine; tests and the demo point it elsewhere.
struct StartupEnvironment {
  std::vector<std::string> arguments;  // without the program's name and its own "--" options
  ScreenSize screen{1024, 768};
  std::filesystem::path settings_file;  // the settings store
  std::filesystem::path own_folder;     // the per-user data folder, ending with a separator
  // The file page's folder on first use (DocumentsFolder()); the own folder when empty.
  std::filesystem::path documents_folder;
  AssociationPaths associations;
  std::filesystem::path program_path;  // written into the desktop entries
  std::string default_website;         // used when the store has no "Website"
  // The demo's virtual calculator: the serial cable on this device for this run, settings unchanged.
  std::optional<std::string> serial_device_for_run;
  // Folders whose files the temporary-folder question asks about (besides names holding "temp").
  std::vector<std::filesystem::path> temporary_folders = SystemTemporaryFolders();
  // The printer port's registers; the parport devices when not set.
  std::shared_ptr<PortIO> port_io;
  // What is plugged in by USB, for the first start's settings dialog; libusb when not set.
  std::function<std::vector<UsbLinkFound>()> find_usb_links;
};

// The main window's work around the wizard: creation, the first paint, leaving the program.
class MainWindowCore {
 public:
  // FormCreate: settings, command line, start-up file checks, the link, the menu page.
  MainWindowCore(HostServices& host, WizardView& view, StartupEnvironment environment);
  ~MainWindowCore();
  MainWindowCore(const MainWindowCore&) = delete;
  MainWindowCore& operator=(const MainWindowCore&) = delete;

  // The first paint's work; runs once, whatever the number of paints.
  void FormPaint();
  bool FirstPaintPending() const { return first_paint_pending_; }
  // The window system closes the window: temporary files deleted, settings saved, port closed.
  void FormCloseQuery();

  // The window's ready lamp; the link paints it through the core, which learns from it that a
  // calculator answered.
  void SetReadyLamp(Indicator* lamp) { lamp_relay_.lamp = lamp; }
  // What the window shows beside the ready lamp: the model set, or the one a ready check found
  // (with its OS version where known); empty while automatic and not found yet.
  std::string CalculatorText() const;

  // The window's own values (geometry, panels, columns) are collected through this before a save.
  std::function<void(WindowSettings&)> collect_window_settings;
  // Writes the store now; a failure is shown and leaves the file as it was. A demo run writes
  // nothing: what it changes holds for that run only.
  void SaveSettings();
  bool DemoRun() const { return environment_.serial_device_for_run.has_value(); }

  // Whether the settings name a cable (or the demo brings its own). Until one is chosen no
  // port is opened: the window asks for it at the first paint.
  bool CableChosen() const { return cable_chosen_; }
  std::vector<UsbLinkFound> FindUsbLinks() const;

  Wizard& TheWizard() { return *wizard_; }
  TTI92& Link() { return link_; }
  TSerialPort& SerialPort() { return serial_port_; }
  SettingsRecord& Settings() { return loaded_.record; }
  WindowSettings& Window() { return loaded_.window; }
  const ParamCommandsType& Params() const { return params_; }
  const StartupEnvironment& Environment() const { return environment_; }
  // How the Kestrel button starts Kestrel: a demo run's Kestrel gets a virtual calculator of
  // its own instead of the stored port (the demo's port is this window's).
  std::vector<std::string> KestrelArguments() const;
  // The settings dialog's library folders and its two options go to the wizard. A changed
  // cable, port, serial device or USB cable takes effect at once: the old cable is closed and
  // the new one opened as at start-up; the first OK when no cable was chosen opens the cable
  // it shows. The demo's virtual calculator stays on its device until another cable is
  // chosen. Another model is used at once on the open cable. The settings are then saved, so
  // that a crash does not lose them. Not called during a transfer (the dialog cannot open then).
  void ApplyDialogSettings();

 private:
  // Sets the link up from the settings and opens its cable: at start-up and after the
  // settings dialog changed the cable.
  void OpenLink();
  // The cable, port and device of the settings.
  void SetUpLink();
  void SyncSettingsFromWizard();
  void ClosePortOnSerial();
  // The model of the settings: a set one is used as it stands, automatic is found anew.
  void SetUpModel();
  // The next ready check finds the model and names it beside the lamp and in the status line;
  // one that finds none leaves the search armed for the next.
  void ArmModelDetection();
  // The first ready check as the model set tells a calculator of another model from none.
  void ArmSetModelCheck(const CalcModel& model);

  // Passes the link's colours on to the window's lamp; green means a calculator answered.
  class LampRelay final : public Indicator {
   public:
    explicit LampRelay(std::function<void()> on_ready) : on_ready_(std::move(on_ready)) {}
    void SetBrushColor(RgbColor color) override {
      if (lamp != nullptr) lamp->SetBrushColor(color);
      if (color == kReadyGreen) on_ready_();
    }
    Indicator* lamp = nullptr;

   private:
    std::function<void()> on_ready_;
  };

  HostServices& host_;
  WizardView& view_;
  StartupEnvironment environment_;
  LoadedSettings loaded_;
  ParamCommandsType params_;
  TSerialPort serial_port_;
  LampRelay lamp_relay_;
  TTI92 link_;
  // The settings the link was last set up with.
  SettingsRecord link_settings_;
  // The demo's device replaces the settings' cable until the user chooses another cable.
  bool demo_device_ = false;
  bool cable_chosen_ = false;
  // What the last detection found; reset whenever the model is set up anew.
  std::optional<FoundModel> found_;
  std::unique_ptr<Wizard> wizard_;
  bool first_paint_pending_ = true;
};

}  // namespace vantora
