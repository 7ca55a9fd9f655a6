// The settings dialog's rules without the window: the port list, the folder fields on OK,
// the serial device field, which changes set the link up anew and what OK takes into the settings.
#include "wizard/settings_dialog_logic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// The position in these lists is the port index, counted from zero, so index 2 is "LPT Port 3" in
// one and "COM Port 3" in the other.
const std::vector<std::string> kLpt{"LPT Port 1", "LPT Port 2", "LPT Port 3", "LPT Port 4"};
const std::vector<std::string> kCom{"COM Port 1", "COM Port 2", "COM Port 3", "COM Port 4"};

// PortListForCable takes the list on show with its index and swaps the names alone: "LPT Port 3"
// at index 2 becomes "COM Port 3" at index 2. The index has to survive because it is what the
// settings store.
TEST(SettingsDialogPortList, FollowsTheCableAndKeepsTheIndex) {
  EXPECT_EQ(PortListForCable({kLpt, 2}, CableType::Serial), (PortList{kCom, 2}));
  EXPECT_EQ(PortListForCable({kCom, 3}, CableType::Parallel), (PortList{kLpt, 3}));
  // The opening fills a list that was empty, with the index the settings name.
  EXPECT_EQ(PortListForCable({{}, 1}, CableType::Parallel), (PortList{kLpt, 1}));
  // A list that already fits the cable comes back as it was, with index 0 not mistaken for
  // "nothing chosen".
  EXPECT_EQ(PortListForCable({kCom, 0}, CableType::Serial), (PortList{kCom, 0}));
}

TEST(SettingsDialogPortList, TheBlackCableTakesTheSerialPorts) {
  EXPECT_EQ(PortListForCable({kLpt, 2}, CableType::Black), (PortList{kCom, 2}));
  EXPECT_EQ(PortListForCable({kCom, 1}, CableType::Black), (PortList{kCom, 1}));
}

// Since the list and index pass through untouched, going from the USB cable on to a serial one
// still gives index 2 of the COM ports.
TEST(SettingsDialogPortList, TheUsbCableAndNoCableLeaveTheListAlone) {
  EXPECT_EQ(PortListForCable({kLpt, 2}, CableType::Usb), (PortList{kLpt, 2}));  // no port
  EXPECT_EQ(PortListForCable({kCom, 1}, CableType::None), (PortList{kCom, 1}));
}

TEST(SettingsDialogFolders, OkAddsOneTrailingSeparatorAndKeepsTheCase) {
  struct Case {
    std::string typed;
    std::string kept;
  };
  // A separator is added just when the last character is not one. The root therefore does not
  // become "//", a double separator is not collapsed, and a relative path stays relative.
  const std::vector<Case> cases{
      {"/home/ann/fargo/libs", "/home/ann/fargo/libs/"},
      {"/home/ann/fargo/libs/", "/home/ann/fargo/libs/"},
      {"/home/Ann/Libs/", "/home/Ann/Libs/"},  // Libs and libs are two folders here
      {"/", "/"},
      {"libs", "libs/"},
      {"/media/usb//", "/media/usb//"},
  };
  // The default folder handed in differs from each expected result, so a typed folder replaced by
  // the default would show up here.
  for (const Case& c : cases) EXPECT_EQ(FinishFolderField(c.typed, "/data/vantora/"), c.kept) << c.typed;
}

// The default goes through the same separator rule as typed text: given without its slash in the
// second check, it still comes back with one.
TEST(SettingsDialogFolders, AnEmptyFieldBecomesTheDefaultFolder) {
  EXPECT_EQ(FinishFolderField("", "/home/ann/.local/share/vantora/"), "/home/ann/.local/share/vantora/");
  EXPECT_EQ(FinishFolderField("", "/home/ann/.local/share/vantora"), "/home/ann/.local/share/vantora/");
}

// The result is the message to show, and an empty string means the field is acceptable.
TEST(SettingsDialogFolders, BrowseNeedsAnExistingFolderOrAnEmptyField) {
  const test::ScratchDir scratch;
  EXPECT_EQ(BrowseFolderError(scratch.path()), "");
  EXPECT_EQ(BrowseFolderError(""), "");
  const std::string missing = scratch.path() + "/nothing";
  EXPECT_EQ(BrowseFolderError(missing), "The folder \"" + missing + "\" does not exist.");
  // The path exists here but is a plain file, so a check for mere existence would let it through.
  // The wording of this message is left open.
  const std::string file = scratch.path() + "/file.92p";
  std::ofstream(file) << "x";
  EXPECT_NE(BrowseFolderError(file), "");
}

// The device number is the zero-based port index, so "COM Port 4", index 3, is ttyS3 and not
// ttyS4.
TEST(SettingsDialogSerialDevice, EachPortMapsToItsDevice) {
  EXPECT_EQ(MappedSerialDevice(0), "/dev/ttyS0");
  EXPECT_EQ(MappedSerialDevice(3), "/dev/ttyS3");
}

// SerialDeviceSetting turns the field's text into the value to store, where empty means "use the
// port's own device". The same text can fall either way: /dev/ttyS2 is nothing special on port
// index 2, but an override on port index 0.
TEST(SettingsDialogSerialDevice, ThePortsOwnDeviceIsNoOverride) {
  EXPECT_EQ(SerialDeviceSetting("/dev/ttyS2", 2), "");
  EXPECT_EQ(SerialDeviceSetting("", 1), "");
  EXPECT_EQ(SerialDeviceSetting("/dev/ttyS2", 0), "/dev/ttyS2");
  EXPECT_EQ(SerialDeviceSetting("/dev/ttyUSB0", 0), "/dev/ttyUSB0");
}

// Names are grouped by their text and then ordered by number, so ttyS2 comes before ttyS10, which
// a plain text sort would reverse.
TEST(SettingsDialogSerialDevice, ListsTheSerialDevicesInNumberOrder) {
  const test::ScratchDir scratch;
  // These are ordinary files, so the listing goes by name. "tty1" has the wrong prefix and "ttyS"
  // lacks a number, so both must be left out along with "null" and "sda".
  for (const char* name : {"ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "ttyS0", "tty1", "ttyS", "null", "sda"}) {
    std::ofstream(fs::path(scratch.path()) / name);
  }
  fs::create_directory(fs::path(scratch.path()) / "ttyS7");  // a folder is no device
  const std::string d = scratch.path() + "/";
  EXPECT_EQ(ListSerialDevices(scratch.path()),
            (std::vector<std::string>{d + "ttyACM1", d + "ttyS0", d + "ttyS2", d + "ttyS10", d + "ttyUSB0"}));
  // A folder that cannot be listed gives an empty list and no exception.
  EXPECT_TRUE(ListSerialDevices(d + "missing").empty());
}

// The two library folders differ, and so do the two options, so that a test using this record
// notices when a pair is swapped. No serial device is set, which means port index 2 decides it.
SettingsRecord Record() {
  SettingsRecord record;
  record.Cable = CableType::Parallel;
  record.PortIndex = 2;
  record.Fargo1LibraryDir = "/home/ann/f1/";
  record.Fargo2LibraryDir = "/home/ann/f2/";
  record.StoreFolders = false;
  record.AutocollectLibraries = true;
  return record;
}

TEST(SettingsDialogOpening, FillsTheControlsFromTheSettings) {
  SettingsRecord record = Record();
  const SettingsDialogFields fields = FieldsFromSettings(record);
  // The device field is filled with /dev/ttyS2, worked out from port index 2, although the record
  // holds no override. Of the two options, Autocollect comes first and Storefolders second.
  EXPECT_EQ(fields, (SettingsDialogFields{CableType::Parallel, 2, "/home/ann/f1/", "/home/ann/f2/", true, false,
                                          "/dev/ttyS2", ""}));
  // A stored override takes precedence over the port's own device, which would still be
  // /dev/ttyS2.
  record.SerialDevice = "/dev/ttyUSB1";
  EXPECT_EQ(FieldsFromSettings(record).SerialDevice, "/dev/ttyUSB1");
}

// LinkSettingsChanged compares two records, not the fields, so each case goes through
// ApplySettingsDialog first. That is why an emptied device field counts as no change: it is stored
// as "no override", which the record already had.
TEST(SettingsDialogLinkChange, OnlyLinkChangesSetTheLinkUpAnew) {
  const SettingsRecord record = Record();
  const SettingsDialogFields same = FieldsFromSettings(record);
  struct Case {
    const char* what;
    void (*change)(SettingsDialogFields&);
    bool changed;
  };
  const std::vector<Case> cases{
      {"nothing", [](SettingsDialogFields&) {}, false},
      {"folders and options",
       [](SettingsDialogFields& f) {
         f.Lib1 = "/x/";
         f.Lib2 = "/y/";
         f.Autocollect = !f.Autocollect;
         f.Storefolders = !f.Storefolders;
       },
       false},
      {"port", [](SettingsDialogFields& f) { f.PortIndex = 0; }, true},
      {"cable", [](SettingsDialogFields& f) { f.Cable = CableType::Serial; }, true},
      {"cable and port",
       [](SettingsDialogFields& f) {
         f.Cable = CableType::Serial;
         f.PortIndex = 1;
       },
       true},
      {"device", [](SettingsDialogFields& f) { f.SerialDevice = "/dev/ttyUSB0"; }, true},
      {"device emptied", [](SettingsDialogFields& f) { f.SerialDevice = ""; }, false},
      {"USB cable", [](SettingsDialogFields& f) { f.UsbCable = "1:5"; }, true},
  };
  for (const Case& c : cases) {
    // Both copies are made afresh for each case, so that one case's change cannot make the next
    // one look changed.
    SettingsDialogFields fields = same;
    c.change(fields);
    SettingsRecord after = record;
    ApplySettingsDialog(after, fields);
    EXPECT_EQ(LinkSettingsChanged(record, after), c.changed) << c.what;
  }
}

// Applying the unchanged dialog drops the redundant override, so the two records differ in
// SerialDevice, "/dev/ttyS2" against "". The comparison must therefore look at the device that
// results, which is /dev/ttyS2 on both sides.
TEST(SettingsDialogLinkChange, AStoredOverrideNamingThePortsOwnDeviceIsNoChange) {
  SettingsRecord record = Record();
  record.SerialDevice = "/dev/ttyS2";
  SettingsRecord after = record;
  ApplySettingsDialog(after, FieldsFromSettings(record));
  EXPECT_FALSE(LinkSettingsChanged(record, after));
  SettingsDialogFields fields = FieldsFromSettings(record);
  // On port index 2 this is a real override, so the resulting device moves from ttyS2 to ttyS1.
  fields.SerialDevice = "/dev/ttyS1";
  ApplySettingsDialog(after, fields);
  EXPECT_TRUE(LinkSettingsChanged(record, after));
}

// The values passed in differ from those in Record(), so a control that is not taken over fails
// the comparison. Comparing whole records also shows that nothing else was touched.
TEST(SettingsDialogApply, TakesEveryControlIntoTheSettings) {
  SettingsRecord record = Record();
  SettingsRecord expected = record;
  ApplySettingsDialog(record, {CableType::Serial, 3, "/a/", "/b/", false, true, "/dev/ttyUSB0", "2:7"});
  expected.Cable = CableType::Serial;
  expected.UsbCable = "2:7";
  expected.PortIndex = 3;
  expected.Fargo1LibraryDir = "/a/";
  expected.Fargo2LibraryDir = "/b/";
  expected.AutocollectLibraries = false;
  expected.StoreFolders = true;
  expected.SerialDevice = "/dev/ttyUSB0";
  EXPECT_EQ(record, expected);

  // Back to the port's own device: the override goes.
  ApplySettingsDialog(record, {CableType::Serial, 3, "/a/", "/b/", false, true, "/dev/ttyS3", "2:7"});
  EXPECT_EQ(record.SerialDevice, "");
}

// The cable and the port are each skipped when they name no valid choice, while the rest of the
// dialog is still applied, as the new library folder shows.
TEST(SettingsDialogApply, IndexesOutsideTheirListsKeepTheSettings) {
  SettingsRecord record = Record();
  ApplySettingsDialog(record, {CableType::None, -1, "/a/", "/b/", true, true, "", ""});
  EXPECT_EQ(record.Cable, CableType::Parallel);
  EXPECT_EQ(record.PortIndex, 2);
  EXPECT_EQ(record.Fargo1LibraryDir, "/a/");
}

// The first start names what it found on USB, cables before calculators, and chooses a
// cable it found; a calculator plugged in directly is named with what to do instead.
TEST(SettingsDialogFirstStart, NamesWhatIsPluggedInAndChoosesAFoundCable) {
  using Kind = UsbLinkFound::Kind;
  // The last two numbers are the bus and the device, which the note pads to three digits: 1 and 5
  // read "bus 001 device 005".
  const UsbLinkFound cable{Kind::Cable, "TI-GRAPH LINK USB cable", 1, 5};
  const UsbLinkFound titanium{Kind::Calculator, "TI-89 Titanium", 3, 12};
  SettingsRecord record;
  // A port other than the first, to show that FirstStartFields takes the port from the record
  // whatever was found.
  record.PortIndex = 2;
  struct Case {
    std::vector<UsbLinkFound> found;
    std::vector<std::string> lines;
    CableType cable;
  };
  const Case cases[] = {
      {{}, {"No USB link cable or calculator was found."}, CableType::Serial},
      {{cable},
       {"Found on USB:", "  TI-GRAPH LINK USB cable on USB bus 001 device 005"},
       CableType::Usb},
      {{titanium},
       {"Found on USB:", "  TI-89 Titanium on USB bus 003 device 012 (plugged in directly: connect it through a "
                         "link cable on its I/O port instead)"},
       CableType::Serial},
  };
  for (const Case& c : cases) {
    std::string expected = "No cable is chosen yet, so no port is opened. Choose the cable the calculator is on "
                           "and press OK; nothing is opened before.";
    // Lines are joined by a carriage return placed in front of each one, so the note does not end
    // in a line break.
    for (const std::string& line : c.lines) expected += "\r" + line;
    EXPECT_EQ(FirstStartNote(c.found), expected);
    const SettingsDialogFields fields = FirstStartFields(record, c.found);
    EXPECT_EQ(fields.Cable, c.cable) << expected;
    EXPECT_EQ(fields.PortIndex, 2);
  }
  // Both ids have to match: 0xE001 is known together with 0x0451 but not with 0x1234. The one
  // variable is reused, so its kind is read right after the call that filled it.
  UsbLinkFound known;
  EXPECT_TRUE(KnownUsbLink(0x0451, 0xE001, known));
  EXPECT_EQ(known.kind, Kind::Cable);
  EXPECT_TRUE(KnownUsbLink(0x0451, 0xE004, known));
  EXPECT_EQ(known.kind, Kind::Calculator);
  EXPECT_FALSE(KnownUsbLink(0x0451, 0xE003, known)) << "a TI-84 Plus is no calculator of this family";
  EXPECT_FALSE(KnownUsbLink(0x1234, 0xE001, known));
}

}  // namespace
}  // namespace vantora
