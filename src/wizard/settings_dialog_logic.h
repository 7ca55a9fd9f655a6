#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "link/usb_link_finder.h"
#include "wizard/settings.h"

namespace vantora {

inline constexpr const char* kSettingsCaption = "Settings";
// In the order of the stored setting (CableFromSetting reads a list index).
inline constexpr std::array<const char*, kCableSettingCount> kCableItems{"$5 - cable", "TI - graphlink",
                                                                     "TI - graphlink (black)",
                                                                     "TI - graphlink USB"};
inline constexpr std::array<const char*, kPortIndexCount> kLptPortItems{"LPT Port 1", "LPT Port 2", "LPT Port 3",
                                                                        "LPT Port 4"};
inline constexpr std::array<const char*, kPortIndexCount> kComPortItems{"COM Port 1", "COM Port 2", "COM Port 3",
                                                                        "COM Port 4"};

// What the dialog's controls hold.
struct SettingsDialogFields {
  CableType Cable = CableType::Serial;  // the cable list's choice; None when nothing is chosen
  int PortIndex = 0;                    // the port list's index
  std::string Lib1;
  std::string Lib2;
  bool Autocollect = true;
  bool Storefolders = true;
  std::string SerialDevice;  // the device field's text
  std::string UsbCable;      // the USB cable field's text
  std::string Model = "auto";  // the model list's choice, as the setting names it

  friend bool operator==(const SettingsDialogFields&, const SettingsDialogFields&) = default;
};

struct PortList {
  std::vector<std::string> items;
  int index = -1;

  friend bool operator==(const PortList&, const PortList&) = default;
};

// The model list: "Automatic", then every model of the family by its name.
std::vector<std::string> ModelItems();
// The model list's index for a setting ("auto" is 0); -1 for a setting that names no model.
int ModelIndex(const std::string& setting);
// The setting for a model list index; empty for an index outside the list.
std::string ModelSettingAt(int index);

// The port list after the cable list changed to `cable`: the four LPT or COM items with the
// index it had; any other cable (the USB cable has no port) leaves the list as it is.
PortList PortListForCable(const PortList& current, CableType cable);

// The device a "COM Port" item stands for: /dev/ttyS<port_index>.
std::string MappedSerialDevice(int port_index);

// The serial devices in `dev_folder` (ttyS*, ttyUSB*, ttyACM*) as full paths, sorted by name
// with their numbers compared as numbers (ttyS2 before ttyS10). A folder that cannot be
// read lists nothing.
std::vector<std::string> ListSerialDevices(const std::filesystem::path& dev_folder = "/dev");

// The controls as an opening fills them. The device field shows the override, or the device
// of the port when there is none.
SettingsDialogFields FieldsFromSettings(const SettingsRecord& record);

// At the first start (no cable in the settings) the dialog opens with a note of what was
// found on USB; a TI-GRAPH LINK USB cable found is the cable chosen in it.
std::string FirstStartNote(const std::vector<UsbLinkFound>& found);
SettingsDialogFields FirstStartFields(const SettingsRecord& record, const std::vector<UsbLinkFound>& found);

// A library folder field as OK leaves it: a trailing '/' is added when missing. The text is
// otherwise kept as typed, since folder names on Linux are case-sensitive. An empty field
// stands for `default_folder`, because an empty folder would put libraries in whatever
// folder the program was started from, and a lone '/' would put them in the root.
std::string FinishFolderField(const std::string& text, const std::string& default_folder);

// The "Serial device" setting for a device field: empty (no override) when the field is
// empty or names the port's own device, else the text.
std::string SerialDeviceSetting(const std::string& field_text, int port_index);

// Whether the link must be set up anew: the cable, the port, the device the serial cable
// opens or the USB cable differs. An override naming the port's own device is no change.
bool LinkSettingsChanged(const SettingsRecord& before, const SettingsRecord& after);

// Takes the dialog's values into the record. The folder fields are taken as they are
// (FinishFolderField has run on OK); no cable, a port index outside its list and a model
// that is none of the family leave the record's value.
void ApplySettingsDialog(SettingsRecord& record, const SettingsDialogFields& fields);

// The message for a "&Browse.." whose field names a folder that is not there; empty when
// the chooser can open. An empty field opens the chooser at its own start.
std::string BrowseFolderError(const std::string& field_text);

}  // namespace vantora
