/*
 * Moves values between the stored settings and the settings dialog. An opening fills the fields
 * from the record, at the first start with the USB cable preselected if one was found; applying
 * writes them back, skipping a cable, port or model that is no valid choice. The serial device
 * changes form on the way: the record may hold an empty override, the field then shows the port's
 * device path, and that same path becomes empty again when applied. No state is kept between
 * calls; the device listing and the folder check read the file system.
 */
#include "wizard/settings_dialog_logic.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>
#include <tuple>

#include "link/serial_port.h"
#include "protocol/calc_model.h"

namespace vantora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAutomaticModel = "auto";
constexpr const char* kAutomaticItem = "Automatic";

constexpr std::array<std::string_view, 3> kSerialDevicePrefixes{"ttyS", "ttyUSB", "ttyACM"};

bool IsSerialDeviceName(const std::string& name) {
  // The prefix must be followed by at least one character, which need not be a digit: ttyS alone
  // is refused, ttyS0 and ttySAC0 pass.
  return std::any_of(kSerialDevicePrefixes.begin(), kSerialDevicePrefixes.end(),
                     [&](std::string_view prefix) { return name.size() > prefix.size() && name.starts_with(prefix); });
}

// The name split before its trailing digits, so that ttyS10 sorts after ttyS9.
std::tuple<std::string, std::size_t, std::string> NameOrder(const std::string& name) {
  // isdigit is undefined for negative char values, hence the cast in the loop. A name without
  // trailing digits gets an empty number.
  std::size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])) != 0) --digits;
  const std::string number = name.substr(digits);
  // Leading zeros aside, a longer number is the larger one.
  const std::size_t first = std::min(number.find_first_not_of('0'), number.size());
  // The length is compared before the digits, so nothing is parsed and nothing can overflow: ttyS9
  // gives (ttyS, 1, 9), ttyS10 gives (ttyS, 2, 10). For ttyS0 no digits remain, so it comes first.
  const std::string significant = number.substr(first);
  return {name.substr(0, digits), significant.size(), significant};
}

bool ValidPortIndex(int index) { return index >= 0 && index < kPortIndexCount; }

std::string EffectiveDevice(const std::string& setting, int port_index) {
  return setting.empty() ? MappedSerialDevice(port_index) : setting;
}

}  // namespace

std::vector<std::string> ModelItems() {
  std::vector<std::string> items{kAutomaticItem};
  for (const CalcModel* model : kModels) items.emplace_back(model->name);
  return items;
}

int ModelIndex(const std::string& setting) {
  if (setting == kAutomaticModel) return 0;
  for (std::size_t i = 0; i < kModels.size(); ++i) {
    // Row 0 is the automatic entry, so model i sits in row i + 1; ModelItems and ModelSettingAt
    // rely on the same shift.
    if (kModels[i]->setting == setting) return static_cast<int>(i) + 1;
  }
  return -1;
}

std::string ModelSettingAt(int index) {
  if (index == 0) return kAutomaticModel;
  // Must come before the cast below, which would turn -1 into a huge index.
  if (index < 1 || index > static_cast<int>(kModels.size())) return {};
  return std::string(kModels[static_cast<std::size_t>(index) - 1]->setting);
}

PortList PortListForCable(const PortList& current, CableType cable) {
  const int remembered = current.index;
  PortList list = current;
  if (cable == CableType::Parallel) {
    list.items.assign(kLptPortItems.begin(), kLptPortItems.end());
  } else if (cable == CableType::Serial || cable == CableType::Black) {
    list.items.assign(kComPortItems.begin(), kComPortItems.end());
  } else {
    return current;
  }
  // The position is kept, not the item: index 2 on COM Port 3 becomes LPT Port 3. An index outside
  // the new list becomes -1.
  list.index = remembered >= 0 && remembered < static_cast<int>(list.items.size()) ? remembered : -1;
  return list;
}

std::string MappedSerialDevice(int port_index) {
  // Clamping keeps the cast within the known ports, so -1 gives the device of port 0.
  return CommPortDevice(static_cast<TCommPort>(std::clamp(port_index, 0, kPortIndexCount - 1)));
}

std::vector<std::string> ListSerialDevices(const fs::path& dev_folder) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entries(dev_folder, error);
  if (error) return {};
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    // A failure midway ends the listing, but the names gathered so far are still sorted and
    // returned.
    if (error) break;
    const std::string name = entries->path().filename().string();
    // An entry whose type cannot be determined counts as no directory and stays listed.
    if (IsSerialDeviceName(name) && !entries->is_directory(error)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NameOrder(a) < NameOrder(b); });
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& name : names) paths.push_back((dev_folder / name).string());
  return paths;
}

SettingsDialogFields FieldsFromSettings(const SettingsRecord& record) {
  SettingsDialogFields fields;
  fields.Cable = record.Cable;
  fields.PortIndex = record.PortIndex;
  fields.Lib1 = record.Fargo1LibraryDir;
  fields.Lib2 = record.Fargo2LibraryDir;
  fields.Autocollect = record.AutocollectLibraries;
  fields.Storefolders = record.StoreFolders;
  // With no override and port 1 the field shows /dev/ttyS1; SerialDeviceSetting turns that back
  // into an empty setting.
  fields.SerialDevice = EffectiveDevice(record.SerialDevice, record.PortIndex);
  fields.UsbCable = record.UsbCable;
  fields.Model = record.Model;
  return fields;
}

std::string FirstStartNote(const std::vector<UsbLinkFound>& found) {
  return "No cable is chosen yet, so no port is opened. Choose the cable the calculator is on and press OK; "
         "nothing is opened before.\r" +
         FoundUsbLinksText(found);
}

SettingsDialogFields FirstStartFields(const SettingsRecord& record, const std::vector<UsbLinkFound>& found) {
  SettingsDialogFields fields = FieldsFromSettings(record);
  const bool cable_found = std::any_of(found.begin(), found.end(), [](const UsbLinkFound& device) {
    return device.kind == UsbLinkFound::Kind::Cable;
  });
  if (cable_found) fields.Cable = CableType::Usb;
  return fields;
}

std::string FinishFolderField(const std::string& text, const std::string& default_folder) {
  std::string folder = text.empty() ? default_folder : text;
  // The empty test must come first, because back() on an empty string is undefined.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string SerialDeviceSetting(const std::string& field_text, int port_index) {
  if (field_text.empty() || field_text == MappedSerialDevice(port_index)) return {};
  return field_text;
}

bool LinkSettingsChanged(const SettingsRecord& before, const SettingsRecord& after) {
  if (after.Cable != before.Cable || after.Model != before.Model) return true;
  if (after.PortIndex != before.PortIndex) return true;
  if (after.UsbCable != before.UsbCable) return true;
  // The port indexes are equal by now, so this compares the overrides alone, with an empty one
  // resolved first.
  return EffectiveDevice(after.SerialDevice, after.PortIndex) != EffectiveDevice(before.SerialDevice, before.PortIndex);
}

void ApplySettingsDialog(SettingsRecord& record, const SettingsDialogFields& fields) {
  record.Fargo1LibraryDir = fields.Lib1;
  record.Fargo2LibraryDir = fields.Lib2;
  if (fields.Cable != CableType::None) record.Cable = fields.Cable;
  // The range check precedes the narrowing, since -1 would be stored as 255.
  if (ValidPortIndex(fields.PortIndex)) record.PortIndex = static_cast<std::uint8_t>(fields.PortIndex);
  record.StoreFolders = fields.Storefolders;
  record.AutocollectLibraries = fields.Autocollect;
  // Must follow the port assignment, because the text is compared with the device of the port now
  // stored. With port 2, /dev/ttyS2 becomes empty while /dev/ttyS0 is kept as an override.
  record.SerialDevice = SerialDeviceSetting(fields.SerialDevice, record.PortIndex);
  record.UsbCable = fields.UsbCable;
  if (ModelIndex(fields.Model) >= 0) record.Model = fields.Model;
}

std::string BrowseFolderError(const std::string& field_text) {
  if (field_text.empty()) return {};
  std::error_code error;
  // With the error code overload a failed lookup leads to the message below instead of an
  // exception.
  if (fs::is_directory(field_text, error)) return {};
  return "The folder \"" + field_text + "\" does not exist.";
}

}  // namespace vantora
