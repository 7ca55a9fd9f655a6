/*
 * Checks how settings are read from an ini store into a record and a set of window values,
 * corrected to the screen, and written back. Most tests put a text into a file in a scratch
 * folder, build a store on it and pass that to LoadSettings; SaveSettings then writes the values
 * into a store, whose Save is called before a test looks at the file again. Clamping and placing
 * windows are also tested alone, without a file. The last test uses the real file lookup instead,
 * with the XDG variables pointing into the scratch folder.
 */
#include "wizard/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "settings/ini_store.h"
#include "settings/user_paths.h"
#include "support/child_process.h"
#include "support/env_override.h"

namespace vantora {
namespace {

using test::EnvOverride;

namespace fs = std::filesystem;

// Width first, then height. A tenth of each, truncated, gives the left 102 and top 76 that many
// expectations below are built on.
constexpr ScreenSize kScreen{1024, 768};
// Ends in a separator because the expected paths are made by appending file names to it directly.
const std::string kOwnFolder = "/home/someone/.local/share/vantora/";


// GoogleTest builds a new fixture for each test, so a test starts without a settings file. Within
// one test the helpers share a single file, and a later Load replaces the text an earlier one
// wrote.
class SettingsTest : public ::testing::Test {
 protected:
  // Gives the path without creating anything, which is how IniStore(File()) alone stands for a
  // first run.
  fs::path File() const { return fs::path(scratch_.path()) / "vantora.ini"; }

  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the store opens the file. Binary mode keeps CR LF and byte-order marks as given.
  IniStore StoreWith(const std::string& text) const {
    std::ofstream(File(), std::ios::binary) << text;
    return IniStore(File());
  }
  // Returns the raw bytes, so that a test can check spelling, comments and line ends that reading
  // through a store would not show.
  std::string FileText() const {
    std::ifstream in(File(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The store is gone once this returns, so tests that go on to save build their own with
  // StoreWith.
  LoadedSettings Load(const std::string& text) const { return LoadSettings(StoreWith(text), kScreen, kOwnFolder); }

  test::ScratchDir scratch_;
};

// Compares member by member so that PlaceStored can be left out: it tells where a place came from,
// and may differ between a first load and a load after a save.
void ExpectSameWindow(const WindowSettings& a, const WindowSettings& b) {
  EXPECT_EQ(a.ShowLeftPanel, b.ShowLeftPanel);
  EXPECT_EQ(a.ShowTopPanel, b.ShowTopPanel);
  EXPECT_EQ(a.AutoNext, b.AutoNext);
  EXPECT_EQ(a.MainForm, b.MainForm);
  EXPECT_EQ(a.MainFormState, b.MainFormState);
  // Whether a viewer's place came from the store is no value of its own.
  for (const auto& [x, y] : {std::pair{a.TextForm, b.TextForm}, std::pair{a.PictureForm, b.PictureForm}}) {
    EXPECT_EQ(x.Geometry, y.Geometry);
    EXPECT_EQ(x.StayOnTop, y.StayOnTop);
  }
  EXPECT_EQ(a.ColumnWidths, b.ColumnWidths);
  EXPECT_EQ(a.History, b.History);
  EXPECT_EQ(a.FileList.ShowExtensions, b.FileList.ShowExtensions);
  EXPECT_EQ(a.FileList.ShowFargo1, b.FileList.ShowFargo1);
  EXPECT_EQ(a.FileList.ShowFargo2, b.FileList.ShowFargo2);
  EXPECT_EQ(a.FileList.ShowTi92Files, b.FileList.ShowTi92Files);
  EXPECT_EQ(a.FileList.ShowTextFiles, b.FileList.ShowTextFiles);
}

// No file exists yet, so each value checked here is the built-in default.
TEST_F(SettingsTest, FirstRunGivesEveryDefault) {
  const LoadedSettings loaded = LoadSettings(IniStore(File()), kScreen, kOwnFolder);
  const SettingsRecord& record = loaded.record;
  EXPECT_EQ(record.ExtensionFilter, std::string(kFamilyShowExtensions) + ".TXT;");
  EXPECT_TRUE(record.ShowFargo1Files);
  EXPECT_TRUE(record.ShowFargo2Files);
  EXPECT_TRUE(record.StoreFolders);
  EXPECT_TRUE(record.AutocollectLibraries);
  EXPECT_EQ(record.IndexTempFile, kOwnFolder + "~indx.~92");
  EXPECT_EQ(record.DataTempFile, kOwnFolder + "~data.~92");
  EXPECT_EQ(record.Fargo1LibraryDir, kOwnFolder);
  EXPECT_EQ(record.Fargo2LibraryDir, kOwnFolder);
  EXPECT_EQ(record.Cable, CableType::Serial);
  EXPECT_EQ(record.PortIndex, 0);
  EXPECT_TRUE(record.CheckRegistry);
  EXPECT_FALSE(record.ShowCredits);
  EXPECT_EQ(record.SerialDevice, "");
  EXPECT_EQ(record.Website, "");

  const WindowSettings& window = loaded.window;
  EXPECT_TRUE(window.ShowLeftPanel);
  EXPECT_TRUE(window.ShowTopPanel);
  EXPECT_FALSE(window.AutoNext);
  // Room for what the window's layout needs at the usual font size.
  EXPECT_EQ(window.MainForm, (WindowGeometry{520, 760, 76, 102}));
  EXPECT_EQ(window.MainFormState, kWindowStateNormal);
  // The viewers open at the main window's right edge, 102 + 760 = 862. The text viewer sits 130
  // lower, at 206, so that the two do not cover each other's top. The last two flags are
  // stay-on-top and whether the place was stored.
  EXPECT_EQ(window.TextForm, (ViewerSettings{{220, 300, 76 + 130, 102 + 760}, true, false}));
  EXPECT_EQ(window.PictureForm, (ViewerSettings{{220, 300, 76, 102 + 760}, true, false}));
  EXPECT_EQ(window.ColumnWidths, (std::array<std::int32_t, 4>{130, 150, 65, 55}));
  EXPECT_EQ(window.History, (FolderHistory{kOwnFolder, "", "", "", ""}));
  EXPECT_EQ(window.FileList.ShowExtensions, record.ExtensionFilter);
  EXPECT_TRUE(window.FileList.ShowTi92Files);
  EXPECT_TRUE(window.FileList.ShowTextFiles);
}

// The separator has to be added before names are appended, or the data file would become
// "/data/vantora~data.~92", outside the folder.
TEST_F(SettingsTest, OwnFolderWithoutSlashStillNamesFilesInsideIt) {
  const LoadedSettings loaded = LoadSettings(IniStore(File()), kScreen, "/data/vantora");
  EXPECT_EQ(loaded.record.Fargo1LibraryDir, "/data/vantora/");
  EXPECT_EQ(loaded.record.DataTempFile, "/data/vantora/~data.~92");
  EXPECT_EQ(loaded.window.History[0], "/data/vantora/");
}

// The optional fourth argument is just the starting folder of the history; the library folders and
// temporary files still follow the third.
TEST_F(SettingsTest, TheFilePageStartsInThePersonsFolderAndTheProgramsFilesStayInTheDataFolder) {
  const LoadedSettings first = LoadSettings(IniStore(File()), kScreen, "/data/vantora/", "/home/ann/Documents");
  EXPECT_EQ(first.window.History, (FolderHistory{"/home/ann/Documents/", "", "", "", ""}));
  EXPECT_EQ(first.record.Fargo1LibraryDir, "/data/vantora/");
  EXPECT_EQ(first.record.Fargo2LibraryDir, "/data/vantora/");
  EXPECT_EQ(first.record.DataTempFile, "/data/vantora/~data.~92");
  // Once a folder was used, it is the one shown.
  IniStore store(File());
  WindowSettings window = first.window;
  window.History[0] = "/home/ann/calc/";
  SaveSettings(store, first.record, window);
  // The same start folder is passed again, so the result shows that a stored history item wins
  // over it.
  EXPECT_EQ(LoadSettings(store, kScreen, "/data/vantora/", "/home/ann/Documents").window.History[0], "/home/ann/calc/");
}

// The limits are inclusive, 0 to 768 and 0 to 1024, and each coordinate is judged alone: at top
// 100 and left -1 the top stays and the left becomes 102. A minimised window follows the normal
// rule, whereas a maximised one is corrected for negative values alone.
TEST(MainWindowPosition, OffScreenPlacesGoBackToOneTenthOfTheScreen) {
  struct Case {
    std::int32_t top, left, state, want_top, want_left;
  };
  const Case cases[] = {
      {5000, 100, kWindowStateNormal, 76, 100},  // 768 * 0.1 = 76.8, truncated
      {-20, 100, kWindowStateNormal, 76, 100},
      {100, -1, kWindowStateNormal, 100, 102},
      {768, 1024, kWindowStateNormal, 768, 1024},  // on the edge is still on the screen
      {769, 1025, kWindowStateNormal, 76, 102},
      {5000, 5000, kWindowStateMinimized, 76, 102},
      {5000, 5000, kWindowStateMaximized, 5000, 5000},  // maximised: a large place is kept
      {-20, -5, kWindowStateMaximized, 76, 102},        // but never a negative one
  };
  for (const Case& c : cases) {
    // The size goes in and must come out unchanged, since this function deals with the place.
    const WindowGeometry corrected = CorrectMainWindowPosition({407, 638, c.top, c.left}, c.state, kScreen);
    EXPECT_EQ(corrected, (WindowGeometry{407, 638, c.want_top, c.want_left}))
        << "top " << c.top << " left " << c.left << " state " << c.state;
  }
}

// Here the fallback is not a tenth of the screen but the top and left the caller passes, 206 and
// 740. Again each coordinate is replaced separately, so a viewer can keep its own top and take the
// default left.
TEST(ViewerPosition, OffScreenPlacesGoBackToTheDefaults) {
  struct Case {
    std::int32_t top, left, want_top, want_left;
  };
  const Case cases[] = {
      {10, -20, 10, 740},      // at the main window's right edge
      {-1, 10, 206, 10},
      {769, 1025, 206, 740},
      {768, 1024, 768, 1024},  // on the edge is still on the screen
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CorrectViewerPosition({130, 150, c.top, c.left}, 206, 740, kScreen),
              (WindowGeometry{130, 150, c.want_top, c.want_left}))
        << "top " << c.top << " left " << c.left;
  }
}

// The order matters: the main window is corrected first and the viewers' defaults are worked out
// from the result. Left -20 becomes 102, and with width 500 the text viewer goes to 602; from the
// stored -20 it would have landed at 480. The picture viewer's top 900 is below the screen and
// becomes 76, while its left 30 stays.
TEST_F(SettingsTest, StoredPlacesAreCorrectedAndTheViewersFollowTheCorrectedMainWindow) {
  const LoadedSettings loaded = Load(
      "[Last]\nMainForm Top=5000\nMainForm Left=-20\nMainForm Width=500\nMainForm Height=300\n"
      "TextForm Left=-20\nPictureForm Top=900\nPictureForm Left=30\nPictureForm Height=60\n");
  EXPECT_EQ(loaded.window.MainForm, (WindowGeometry{300, 500, 76, 102}));
  EXPECT_EQ(loaded.window.TextForm.Geometry, (WindowGeometry{220, 300, 76 + 130, 102 + 500}));
  EXPECT_EQ(loaded.window.PictureForm.Geometry, (WindowGeometry{60, 300, 76, 30}));
  // A corrected place is no place of the viewer's own: it opens beside the window as it is.
  EXPECT_FALSE(loaded.window.TextForm.PlaceStored);
  EXPECT_FALSE(loaded.window.PictureForm.PlaceStored);
  // PlaceStored needs both coordinates to be stored and usable; the picture viewer has just a
  // left.
  const LoadedSettings placed = Load("[Last]\nTextForm Top=40\nTextForm Left=30\nPictureForm Left=30\n");
  EXPECT_TRUE(placed.window.TextForm.PlaceStored);
  EXPECT_FALSE(placed.window.PictureForm.PlaceStored) << "a left without a top";

  // State 2 is read before the place is judged, since it lets the top of 5000 stand.
  const LoadedSettings maximised = Load("[Last]\nMainForm Top=5000\nMainForm State=2\n");
  EXPECT_EQ(maximised.window.MainForm.Top, 5000);
  EXPECT_EQ(maximised.window.MainFormState, kWindowStateMaximized);
}

// A size of zero or less takes the default first, and the cut to the screen comes after. On the
// 600 by 400 screen the height -1 becomes 407 and then 400; in the other order the 407 would stick
// out. Top and left pass through even when off the screen, as their correction is a separate step.
TEST(WindowSize, SizesAreCutToTheScreenAndUnusableOnesTakeTheDefault) {
  struct Case {
    ScreenSize screen;
    std::int32_t height, width, want_height, want_width;
  };
  const Case cases[] = {
      {kScreen, 100000, 20000, 768, 1024},
      {kScreen, 768, 1024, 768, 1024},  // the whole screen is still allowed
      {kScreen, 300, 500, 300, 500},
      {kScreen, 0, -20, 407, 638},
      {{600, 400}, -1, 2147483647, 400, 600},  // a default larger than the screen is cut too
      {{0, 0}, 20000, 20000, 20000, 20000},    // screen not known: nothing to cut to
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClampWindowSize({c.height, c.width, 5000, -3}, {407, 638, 0, 0}, c.screen),
              (WindowGeometry{c.want_height, c.want_width, 5000, -3}))
        << c.height << " x " << c.width << " on " << c.screen.width << " x " << c.screen.height;
  }
}

// The viewers' places depend on the cut sizes. The main window's width 20000 becomes 1024, so the
// text viewer's left is 0 + 1024, just on the edge and still allowed, and its top is 10 + 130 =
// 140.
TEST_F(SettingsTest, StoredSizesOfEveryWindowAreCutToTheScreen) {
  const LoadedSettings loaded = Load(
      "[Last]\nMainForm Width=20000\nMainForm Height=100000\nMainForm Top=10\nMainForm Left=0\n"
      "TextForm Width=20000\nTextForm Height=0\nPictureForm Height=100000\nPictureForm Width=-5\n");
  EXPECT_EQ(loaded.window.MainForm, (WindowGeometry{768, 1024, 10, 0}));
  EXPECT_EQ(loaded.window.TextForm.Geometry, (WindowGeometry{220, 1024, 140, 1024}));
  EXPECT_EQ(loaded.window.PictureForm.Geometry, (WindowGeometry{768, 300, 10, 1024}));
}

// Signed overflow is undefined in C++, so the sums are capped at the largest 32-bit value. A left
// of 1000 plus the largest width goes past it, and so does a top of 2147483600 plus 130, with just
// 47 to spare.
TEST(ViewerPosition, HugeSizesDoNotOverflowTheViewerDefaults) {
  EXPECT_EQ(ViewerDefaultLeft({400, 2147483647, 0, 1000}), 2147483647);
  EXPECT_EQ(TextViewerDefaultTop({400, 600, 2147483600, 0}), 2147483647);
}

// Values are judged one by one, so cable "4" falls back while the valid port beside it is kept.
// The range check must see the whole number: narrowed to a byte first, "0x100" would turn into 0
// and pass as the parallel cable.
TEST_F(SettingsTest, CablePortAndStateReadHexAndFallBackWhenOutOfRange) {
  struct Case {
    const char* cable;
    const char* port;
    const char* state;
    CableType want_cable;
    int want_port, want_state;
  };
  const Case cases[] = {
      {"0x1", "0x3", "0x2", CableType::Serial, 3, 2},
      {"0X0", "2", "1", CableType::Parallel, 2, 1},
      {"2", "1", "0", CableType::Black, 1, 0},  // the black serial cable
      {"3", "1", "0", CableType::Usb, 1, 0},  // the USB cable
      {"4", "1", "0", CableType::Serial, 1, 0},
      {"7", "4", "3", CableType::Serial, 0, 0},
      {"-1", "-1", "-1", CableType::Serial, 0, 0},
      {"0x100", "256", "x", CableType::Serial, 0, 0},  // 256 would wrap to 0 in a byte
      {"serial", " ", "", CableType::Serial, 0, 0},
  };
  for (const Case& c : cases) {
    // The window state belongs to the [Last] section, the cable and port to [Settings], so the
    // text needs both headers.
    const LoadedSettings loaded = Load(std::string("[Settings]\nCabletype=") + c.cable + "\nPort=" + c.port +
                                       "\n[Last]\nMainForm State=" + c.state + "\n");
    EXPECT_EQ(loaded.record.Cable, c.want_cable) << c.cable;
    EXPECT_EQ(loaded.record.PortIndex, c.want_port) << c.port;
    EXPECT_EQ(loaded.window.MainFormState, c.want_state) << c.state;
  }
}

// A value that is present but unusable gets a message with the bad text and the replacement; a
// missing or empty one takes the default silently. Messages come in the order the loader checks
// the values, not the file's: "Show TI92-files" is named before "Autocollect Libraries", which
// stands first in that text.
TEST_F(SettingsTest, TextValuesAreTrimmedAndUnusableValuesAreNamedWithWhatIsUsed) {
  struct Case {
    std::string text;
    std::vector<std::string> problems;  // after "\"NAME\" in FILE is "
  };
  const std::vector<Case> cases = {
      {"[Settings]\nSerial device =  /dev/ttyUSB0  \nFargo1 Librarydir=\t/home/a/libs/ \nUSB cable= 1:5 \n", {}},
      {"[Settings]\nPort=\nCabletype=\n", {}},  // empty as missing: the defaults, silently
      {"[Settings]\nPort=99999\n", {"\"Port\" is \"99999\"; using 0 (the first port)."}},
      {"[Settings]\nCabletype=serial\n", {"\"Cabletype\" is \"serial\"; using 1 (the serial cable)."}},
      {"[Settings]\nCabletype=7\nPort=-1\n",
       {"\"Cabletype\" is \"7\"; using 1 (the serial cable).", "\"Port\" is \"-1\"; using 0 (the first port)."}},
      {"[Settings]\nAutocollect Libraries=yes\nShow TI92-files=no\n",
       {"\"Show TI92-files\" is \"no\"; using 1.", "\"Autocollect Libraries\" is \"yes\"; using 1."}},
      {"[Last]\nMainForm State=5\n", {"\"MainForm State\" is \"5\"; using 0 (a normal window)."}},
      {"[Settings]\nModel=ti-89\n", {"\"Model\" is \"ti-89\"; using auto (found by the ready check)."}},
      {"[Settings]\nModel= ti89t \n", {}},
      {"[Settings]\nModel=\n", {}},
      // Sizes and places follow the screen and are corrected without a word.
      {"[Last]\nMainForm Width=20000\nMainForm Top=-5\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const LoadedSettings loaded = Load(c.text);
    std::vector<std::string> want;
    for (const std::string& problem : c.problems) {
      // Finds where the quoted name ends, to put the file path in there. In "Port" with its
      // quotes, the closing quote is at 5, so the cut is at 6 and " is ..." follows the path.
      // Searching for quote plus space also works for names that contain spaces, because the
      // opening quote is followed by a letter.
      const auto name_end = problem.find("\" ") + 1;
      want.push_back(problem.substr(0, name_end) + " in " + File().string() + problem.substr(name_end));
    }
    EXPECT_EQ(loaded.problems, want);
  }
  // The first case reports no problem, but that alone does not prove the trimming, so the values
  // are checked here.
  const LoadedSettings trimmed = Load(cases[0].text);
  EXPECT_EQ(trimmed.record.SerialDevice, "/dev/ttyUSB0");
  EXPECT_EQ(trimmed.record.Fargo1LibraryDir, "/home/a/libs/");
  EXPECT_EQ(trimmed.record.UsbCable, "1:5");
  EXPECT_EQ(trimmed.record.Model, "auto");
  EXPECT_EQ(Load("[Settings]\nModel= ti89t \n").record.Model, "ti89t");
  // "ti-89" and the empty value both end up as auto; they differ only in whether a problem is
  // reported.
  EXPECT_EQ(Load("[Settings]\nModel=ti-89\n").record.Model, "auto");
  EXPECT_EQ(Load("[Settings]\nModel=\n").record.Model, "auto");
}

// Sections and names are matched without regard to case, in loading and in saving.
TEST_F(SettingsTest, ValueNamesWrittenByHandInAnyCaseAreFoundAndOverwritten) {
  IniStore store = StoreWith("[settings]\nautocollect libraries=0\nSHOW LEFTSIDE-INFORMATION=0\n");
  LoadedSettings loaded = LoadSettings(store, kScreen, kOwnFolder);
  EXPECT_FALSE(loaded.record.AutocollectLibraries);
  EXPECT_FALSE(loaded.window.ShowLeftPanel);

  loaded.record.AutocollectLibraries = true;
  SaveSettings(store, loaded.record, loaded.window);
  store.Save();
  const std::string text = FileText();
  // The new value must land on the line as the person spelled it. The second search makes sure
  // that no copy in the program's own spelling was added, which would leave two lines for one
  // setting.
  EXPECT_NE(text.find("autocollect libraries=1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Autocollect Libraries"), std::string::npos) << text;
}

// The value must match exactly, case included, after trimming, and under its own section: the same
// line in [Settings] does nothing.
TEST_F(SettingsTest, CreditsOnlyForExactlyYay) {
  const std::pair<const char*, bool> cases[] = {
      {"[EasterEgg]\nI want an easteregg=yay!\n", true},
      {"[EasterEgg]\ni want an EASTEREGG=yay!\n", true},  // the name's case does not count
      {"[EasterEgg]\nI want an easteregg=Yay!\n", false},
      {"[EasterEgg]\nI want an easteregg= yay! \n", true},  // trimmed as every text value
      {"[EasterEgg]\nI want an easteregg=yay!!\n", false},
      {"[Settings]\nI want an easteregg=yay!\n", false},
      {"", false},
  };
  for (const auto& [text, credits] : cases) EXPECT_EQ(Load(text).record.ShowCredits, credits) << text;
}

TEST_F(SettingsTest, SaveWritesTheProgramsValuesAndNothingElse) {
  IniStore store(File());
  const LoadedSettings loaded = LoadSettings(store, kScreen, kOwnFolder);
  SaveSettings(store, loaded.record, loaded.window);
  store.Save();

  const std::string text = FileText();
  // The history checks search from this point on, so a match in an earlier section does not count.
  const auto last = text.find("[Last]\n");
  ASSERT_NE(last, std::string::npos) << text;
  EXPECT_NE(text.find("Last directory history item #1=" + kOwnFolder + "\n", last), std::string::npos) << text;
  // Unused history places are still written, with an empty value.
  for (const char* empty : {"#2=\n", "#3=\n", "#4=\n", "#5=\n"}) {
    EXPECT_NE(text.find(std::string("Last directory history item ") + empty, last), std::string::npos) << empty;
  }
  // The line end is part of each search text, so that "Port=0" is matched as a whole value and not
  // as the start of a longer one.
  for (const char* written : {"Autoclick Next=0\n", "Cabletype=1\n", "Port=0\n", "Show TI92-files=1\n",
                              "MainForm Top=76\n", "PictureForm Stayontop=1\n", "FileList Columnwidth 4=55\n"}) {
    EXPECT_NE(text.find(written), std::string::npos) << written;
  }
  // Names that a fresh file must not contain: saving defaults does not introduce them.
  for (const char* never :
       {"Check Registry", "EasterEgg", "easteregg", "Website", "Serial device", "USB cable", "Model"}) {
    EXPECT_EQ(text.find(never), std::string::npos) << never;
  }
}

// The values set here are moved off their defaults where the first run would give the same, so a
// value that is not saved comes back as its default and fails the comparison.
TEST_F(SettingsTest, LoadSaveLoadKeepsEveryValue) {
  LoadedSettings original = LoadSettings(IniStore(File()), kScreen, kOwnFolder);
  SettingsRecord& record = original.record;
  WindowSettings& window = original.window;
  // The filter and the Fargo switches are held both in the record and in the window's file list,
  // and loading gives both the same value. They are set in pairs here because a mismatch could not
  // survive the round trip.
  record.ExtensionFilter = window.FileList.ShowExtensions = ".TXT;";
  record.ShowFargo1Files = window.FileList.ShowFargo1 = false;
  record.ShowFargo2Files = window.FileList.ShowFargo2 = false;
  window.FileList.ShowTi92Files = false;
  record.AutocollectLibraries = false;
  record.Fargo1LibraryDir = "/home/someone/fargo 1/";
  // The "=" inside the folder name checks that a line is split at the first one, leaving the rest
  // to the value.
  record.Fargo2LibraryDir = "/home/someone/libs=2/";
  record.Cable = CableType::Parallel;
  record.PortIndex = 3;
  record.SerialDevice = "/dev/ttyUSB0";
  record.UsbCable = "3:12";
  window.ShowLeftPanel = false;
  window.ShowTopPanel = false;
  window.AutoNext = true;
  window.MainForm = {500, 700, 10, 20};
  window.MainFormState = kWindowStateMaximized;
  window.TextForm = {{200, 300, 30, 40}, false};
  window.PictureForm = {{210, 310, 50, 60}, false};
  window.ColumnWidths = {1, 2, 3, 4};
  // The gaps have to stay where they are: closing them up would move "/c d/" from the third place
  // to the second.
  window.History = {"/a/", "", "/c d/", "", "/e/"};

  {
    // The block ends this store's life before the reload, so the values compared below come from
    // the disk and not from memory.
    IniStore store(File());
    SaveSettings(store, record, window);
    store.Save();
  }
  const LoadedSettings reloaded = LoadSettings(IniStore(File()), kScreen, kOwnFolder);
  EXPECT_EQ(reloaded.record, record);
  ExpectSameWindow(reloaded.window, window);
}

// Whatever a file loads as, it saves as: a second load after a save gives the same values.
TEST_F(SettingsTest, HandWrittenFilesLoadTheSameAfterASave) {
  // The three bytes of a UTF-8 byte-order mark.
  const std::string bom = "\xEF\xBB\xBF";
  const std::pair<const char*, std::string> files[] = {
      {"plain", "[Settings]\nPort=2\nCabletype=0\n"},
      {"byte-order mark", bom + "[Settings]\nPort=2\nCabletype=0\n"},
      {"two byte-order marks", bom + bom + "[Settings]\nPort=2\nCabletype=0\n"},
      {"mark before a later header", "[Last]\nMainForm Top=5\n" + bom + "[Settings]\nPort=2\n"},
      {"CR LF and a mark", bom + "[Settings]\r\nPort=2\r\nCabletype=0\r\n"},
      {"value before any section", "Port=3\n[Settings]\nCabletype=0\n"},
      {"repeated header", "[Settings]\nPort=1\n[Last]\n[settings]\nCabletype=0\nPort=3\n"},
      {"empty header ends the section", "[Settings]\n[]\nPort=2\n"},
      {"no line end at the end", "[Settings]\nPort=2"},
  };
  // Nothing here says which values a file should load as, just that saving does not change them.
  // That catches a save that puts a value where the loader would not pick it up, for instance
  // behind a repeated or empty header.
  for (const auto& [label, text] : files) {
    SCOPED_TRACE(label);
    IniStore store = StoreWith(text);
    const LoadedSettings loaded = LoadSettings(store, kScreen, kOwnFolder);
    SaveSettings(store, loaded.record, loaded.window);
    store.Save();
    const LoadedSettings again = LoadSettings(IniStore(File()), kScreen, kOwnFolder);
    EXPECT_EQ(again.record, loaded.record);
    ExpectSameWindow(again.window, loaded.window);
  }
  // The marks hide nothing: the header behind them counts.
  EXPECT_EQ(Load(bom + bom + "[Settings]\nPort=2\n").record.PortIndex, 2);
}

// Saving updates the store that was loaded, so the comment line and the unknown section come
// through. A save that started from an empty store would lose both.
TEST_F(SettingsTest, HandWrittenValuesSurviveASave) {
  IniStore store = StoreWith(
      "; edited by hand\n[Settings]\nWebsite=https://example.org/vantora\nSerial device=/dev/ttyUSB1\n"
      "Check Registry=0\n[EasterEgg]\nI want an easteregg=yay!\n[Kestrel]\nSomething=else\n");
  const LoadedSettings loaded = LoadSettings(store, kScreen, kOwnFolder);
  EXPECT_EQ(loaded.record.Website, "https://example.org/vantora");
  EXPECT_EQ(loaded.record.SerialDevice, "/dev/ttyUSB1");
  EXPECT_FALSE(loaded.record.CheckRegistry);
  SaveSettings(store, loaded.record, loaded.window);
  store.Save();

  const IniStore saved(File());
  // Searching backwards from position 0 can match just at the start, so this asks whether the text
  // begins with the comment.
  EXPECT_EQ(FileText().rfind("; edited by hand\n", 0), 0U);
  EXPECT_EQ(saved.ReadString("Kestrel", "Something", ""), "else");
  EXPECT_EQ(LoadSettings(saved, kScreen, kOwnFolder).record, loaded.record);
}

// A cleared value has to be written as empty when the store already holds one. Skipping it, as
// happens for a fresh file, would bring the old device back at the next load.
TEST_F(SettingsTest, AClearedSerialDeviceOrUsbCableReplacesTheStoredOne) {
  IniStore store = StoreWith("[Settings]\nSerial device=/dev/ttyUSB1\nUSB cable=1:5\n");
  LoadedSettings loaded = LoadSettings(store, kScreen, kOwnFolder);
  EXPECT_EQ(loaded.record.UsbCable, "1:5");
  loaded.record.SerialDevice.clear();
  loaded.record.UsbCable.clear();
  SaveSettings(store, loaded.record, loaded.window);
  for (const char* name : {"Serial device", "USB cable"}) {
    EXPECT_TRUE(store.ValueExists("Settings", name)) << name;
    // The fallback "unset" tells an empty stored value from a missing one, which would otherwise
    // both read as "".
    EXPECT_EQ(store.ReadString("Settings", name, "unset"), "") << name;
  }
}

TEST_F(SettingsTest, SettingsFileLivesInTheXdgFolders) {
  // These objects need names: as unnamed temporaries they would be destroyed at the end of their
  // own line. They come before the first load because the folders are looked up through these
  // variables, and they keep the test away from the person's own settings.
  const EnvOverride config("XDG_CONFIG_HOME", scratch_.path() + "/config");
  const EnvOverride data("XDG_DATA_HOME", scratch_.path() + "/data");
  const std::string own = scratch_.path() + "/data/vantora/";

  LoadedSettings loaded = LoadSettingsFile(kScreen);
  EXPECT_EQ(loaded.record.DataTempFile, own + "~data.~92");
  EXPECT_EQ(loaded.record.Fargo2LibraryDir, own);

  loaded.record.PortIndex = 2;
  SaveSettingsFile(loaded.record, loaded.window);
  // Reads the file through a separate store at SettingsFilePath, so a save to some other place
  // would be noticed. A port that was not written would read as -1.
  EXPECT_EQ(IniStore(SettingsFilePath()).ReadInteger("Settings", "Port", -1), 2);
  EXPECT_EQ(LoadSettingsFile(kScreen).record, loaded.record);
}

}  // namespace
}  // namespace vantora
