#pragma once

#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

#include "wizard/settings.h"
#include "wizard/settings_dialog_logic.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vantora {

class HostServices;
class TPathform;

// The settings dialog, "Settings": the cable ("ComboBox1") and its port ("ComboBox2"), the
// serial device ("SerialDevice", editable, offering the devices present), the USB cable
// ("UsbCable"), the calculator model ("ModelBox", automatic or one of the family), the two library
// folders ("Lib1", "Lib2") with their "&Browse.." buttons ("Browse1", "Browse2"), the check
// boxes "Autocollect" and "Storefolders", "OK" ("OKBtn") and "Cancel" ("CancelBtn").
class TSettingsForm : public QDialog {
  Q_OBJECT

 public:
  // `default_library_folder` is what an emptied folder field stands for; `dev_folder` is
  // where the serial devices are looked for. `chooser` may be null (no browsing).
  TSettingsForm(SettingsRecord& settings, HostServices& host, TPathform* chooser,
                std::string default_library_folder, std::filesystem::path dev_folder = "/dev",
                QWidget* parent = nullptr);

  // Fills the dialog from the settings and shows it modally. On OK the settings take the
  // dialog's values; the caller sets the link up anew when they changed it. True on OK.
  bool Execute();
  // The same at the first start, when the settings name no cable: the dialog says so and lists
  // what it found on USB above the controls ("FirstStartNote"), a cable found chosen.
  bool ExecuteFirstStart(const std::vector<UsbLinkFound>& found);

  // What the controls hold.
  SettingsDialogFields Fields() const;

 private:
  void Load(const SettingsDialogFields& fields);
  bool Run();
  void ComboBox1Change();
  // Fills the port list for the cable and selects `port_index` in it.
  void RefillPorts(int port_index);
  void ComboBox2Select(int index);
  void Browse(QLineEdit* field);
  void OKBtnClick();

  SettingsRecord& settings_;
  HostServices& host_;
  TPathform* chooser_;
  std::string default_library_folder_;
  std::filesystem::path dev_folder_;

  QLabel* first_start_note_ = nullptr;
  QComboBox* cable_ = nullptr;
  QComboBox* port_ = nullptr;
  QComboBox* device_ = nullptr;
  QLineEdit* usb_cable_ = nullptr;
  QComboBox* model_ = nullptr;
  QLineEdit* lib1_ = nullptr;
  QLineEdit* lib2_ = nullptr;
  QCheckBox* autocollect_ = nullptr;
  QCheckBox* store_folders_ = nullptr;
};

}  // namespace vantora
