/*
 * Turns the settings store into the program's records and writes them back. Loading follows an
 * order in which later values need earlier ones: the main window's size is limited, its place is
 * corrected, and the viewers' default places are then worked out from the result. Values that
 * cannot be used are replaced and gathered as problem texts. Saving uses the same section and key
 * names, and leaves out a cable, device or model that was not set and has no line yet. Only the
 * functions that work on the settings file open and save a store themselves.
 */
#include "wizard/settings.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "files/temp_receive_files.h"
#include "protocol/calc_model.h"
#include "settings/ini_store.h"
#include "settings/user_paths.h"

namespace vantora {
namespace {

// The section names, like the key names below, are part of the stored format: a changed name makes
// existing values read as missing.
constexpr const char* kSettings = "Settings";
constexpr const char* kLast = "Last";
constexpr const char* kEasterEgg = "EasterEgg";

constexpr std::int32_t kMainFormHeight = 520;
constexpr std::int32_t kMainFormWidth = 760;
constexpr std::int32_t kTextViewerBelowMain = 130;
constexpr const char* kSerialCableMeaning = "the serial cable";
constexpr const char* kFirstPortMeaning = "the first port";

// An empty folder stays empty; adding a slash would turn it into the root folder.
std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Hand-edited sizes can be anything; the sum must not overflow.
std::int32_t SaturatedSum(std::int32_t a, std::int32_t b) {
  // Added in 64 bits and then cut to the 32-bit range: 2147483647 + 130 gives 2147483647 instead
  // of overflowing.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}


// Reads one viewer's values under its prefix, such as "TextForm Height". A missing size keeps the
// struct's initial one, and the size is limited before the place is read.
ViewerSettings ReadViewer(const IniStore& store, const std::string& prefix, std::int32_t default_top,
                          std::int32_t default_left, ScreenSize screen) {
  ViewerSettings viewer;
  WindowGeometry& geometry = viewer.Geometry;
  const WindowGeometry defaults = geometry;
  geometry.Height = store.ReadInteger(kLast, prefix + " Height", geometry.Height);
  geometry.Width = store.ReadInteger(kLast, prefix + " Width", geometry.Width);
  geometry = ClampWindowSize(geometry, defaults, screen);
  geometry.Top = store.ReadInteger(kLast, prefix + " Top", default_top);
  geometry.Left = store.ReadInteger(kLast, prefix + " Left", default_left);
  viewer.StayOnTop = store.ReadBool(kLast, prefix + " Stayontop", viewer.StayOnTop);
  // Copied after the size was limited, so that the comparison below sees only a corrected place
  // and not a cut size.
  const WindowGeometry stored = geometry;
  geometry = CorrectViewerPosition(geometry, default_top, default_left, screen);
  // True only when both keys exist and neither value had to be corrected. On a 768 pixel high
  // screen a stored top of 900 makes it false, even if the stored left was usable.
  viewer.PlaceStored = store.ValueExists(kLast, prefix + " Top") && store.ValueExists(kLast, prefix + " Left") &&
                       geometry == stored;
  return viewer;
}

// Keys count from 1 while the array counts from 0: index 0 is stored as "FileList Columnwidth 1".
std::string ColumnWidthName(std::size_t index) { return "FileList Columnwidth " + std::to_string(index + 1); }

}  // namespace

WindowGeometry DefaultMainWindowPosition(const WindowGeometry& main, ScreenSize screen) {
  WindowGeometry placed = main;
  // Whole-number division: a 1024 by 768 screen gives top 76 and left 102.
  placed.Top = screen.height / 10;
  placed.Left = screen.width / 10;
  return placed;
}

WindowGeometry CorrectMainWindowPosition(const WindowGeometry& main, std::int32_t state, ScreenSize screen) {
  const WindowGeometry fallback = DefaultMainWindowPosition(main, screen);
  // A maximised window covers the screen whatever its stored place says.
  const bool maximised = state == kWindowStateMaximized;
  WindowGeometry corrected = main;
  // Each coordinate is corrected by itself. On a 1024 by 768 screen a normal window at top 800,
  // left 50 moves to top 76 and keeps left 50. Maximised, it keeps 800 too, but a negative value
  // is replaced in either state.
  if ((!maximised && main.Top > screen.height) || main.Top < 0) corrected.Top = fallback.Top;
  if ((!maximised && main.Left > screen.width) || main.Left < 0) corrected.Left = fallback.Left;
  return corrected;
}

WindowGeometry ClampWindowSize(const WindowGeometry& window, const WindowGeometry& defaults, ScreenSize screen) {
  // The fallback is put in before the cut, so it is limited as well: size 0 with fallback 520 and
  // room 480 gives 480. With no known room, 2000 stays 2000, yet a size that is not positive still
  // becomes the fallback.
  auto clamp = [](std::int32_t size, std::int32_t fallback, std::int32_t room) {
    if (size <= 0) size = fallback;
    return room > 0 ? std::min(size, room) : size;
  };
  WindowGeometry clamped = window;
  clamped.Width = clamp(window.Width, defaults.Width, screen.width);
  clamped.Height = clamp(window.Height, defaults.Height, screen.height);
  return clamped;
}

std::int32_t TextViewerDefaultTop(const WindowGeometry& main) { return SaturatedSum(main.Top, kTextViewerBelowMain); }

std::int32_t PictureViewerDefaultTop(const WindowGeometry& main) { return main.Top; }

// Uses the width as well as the left: a main window at 102 and 760 wide puts the viewers at 862.
std::int32_t ViewerDefaultLeft(const WindowGeometry& main) { return SaturatedSum(main.Left, main.Width); }

WindowGeometry CorrectViewerPosition(const WindowGeometry& viewer, std::int32_t default_top,
                                     std::int32_t default_left, ScreenSize screen) {
  WindowGeometry corrected = viewer;
  // The edge itself still passes: on a 768 pixel high screen a top of 768 is kept and 769 goes
  // back to the default.
  if (screen.height < viewer.Top || viewer.Top < 0) corrected.Top = default_top;
  if (screen.width < viewer.Left || viewer.Left < 0) corrected.Left = default_left;
  return corrected;
}

LoadedSettings LoadSettings(const IniStore& store, ScreenSize screen, const std::string& own_folder,
                            const std::string& first_folder) {
  const std::string folder = WithTrailingSlash(own_folder);
  LoadedSettings loaded;
  SettingsRecord& record = loaded.record;
  WindowSettings& window = loaded.window;

  // One reading of the filter, shared with the show-files dialog.
  window.FileList = LoadFileListSettings(store);
  record.ExtensionFilter = window.FileList.ShowExtensions;
  record.ShowFargo1Files = window.FileList.ShowFargo1;
  record.ShowFargo2Files = window.FileList.ShowFargo2;
  record.Fargo1LibraryDir = store.ReadString(kSettings, "Fargo1 Librarydir", folder);
  record.Fargo2LibraryDir = store.ReadString(kSettings, "Fargo2 Librarydir", folder);
  record.Cable = CableFromSetting(store.ReadInteger(kSettings, "Cabletype", CableSetting(CableType::Serial), 0,
                                                   kCableSettingCount - 1, kSerialCableMeaning));
  // The limits 0 to 3 given to ReadInteger are what make the cast to eight bits lossless.
  record.PortIndex =
      static_cast<std::uint8_t>(store.ReadInteger(kSettings, "Port", 0, 0, kPortIndexCount - 1, kFirstPortMeaning));
  // Only the presence of a key counts, not its value: a stored port outside the range reads as the
  // default but still marks the cable as chosen.
  loaded.cable_chosen = false;
  for (const char* name : {"Cabletype", "Port", "Serial device", "USB cable"}) {
    loaded.cable_chosen = loaded.cable_chosen || store.ValueExists(kSettings, name);
  }
  record.CheckRegistry = store.ReadBool(kSettings, "Check Registry", true);
  // Only the exact text "yay!" turns the credits on; a missing key reads as "not".
  record.ShowCredits = store.ReadString(kEasterEgg, "I want an easteregg", "not") == "yay!";
  record.SerialDevice = store.ReadString(kSettings, "Serial device", "");
  record.UsbCable = store.ReadString(kSettings, "USB cable", "");
  record.Model = store.ReadString(kSettings, "Model", "auto");
  // An empty value keeps the default silently, as every other setting's does.
  if (record.Model.empty()) record.Model = "auto";
  if (record.Model != "auto" && ModelBySetting(record.Model) == nullptr) {
    // ReadString takes any text, so an unknown model name has to be reported by hand to appear
    // among the problems.
    store.NoteProblem(kSettings, "Model", "auto (found by the ready check)");
    record.Model = "auto";
  }
  record.Website = store.ReadString(kSettings, "Website", "");

  window.ShowLeftPanel = store.ReadBool(kSettings, "Show leftside-information", true);
  window.ShowTopPanel = store.ReadBool(kSettings, "Show topline-information", true);
  window.AutoNext = store.ReadBool(kSettings, "Autoclick Next", false);
  record.AutocollectLibraries = store.ReadBool(kSettings, "Autocollect Libraries", true);

  WindowGeometry main;
  main.Height = store.ReadInteger(kLast, "MainForm Height", kMainFormHeight);
  main.Width = store.ReadInteger(kLast, "MainForm Width", kMainFormWidth);
  // The same sizes serve for a missing key and for one that is not positive, so a stored height of
  // 0 opens like a first start, at 520 where the screen has room.
  main = ClampWindowSize(main, WindowGeometry{kMainFormHeight, kMainFormWidth, 0, 0}, screen);
  const WindowGeometry fallback = DefaultMainWindowPosition(main, screen);
  main.Top = store.ReadInteger(kLast, "MainForm Top", fallback.Top);
  main.Left = store.ReadInteger(kLast, "MainForm Left", fallback.Left);
  // Read before the place is corrected, because a maximised window is allowed a place beyond the
  // screen.
  window.MainFormState =
      store.ReadInteger(kLast, "MainForm State", kWindowStateNormal, kWindowStateNormal, kWindowStateMaximized,
                        "a normal window");

  for (std::size_t i = 0; i < window.ColumnWidths.size(); ++i) {
    // A missing width keeps the array's initial value, such as 130 for the first column. The
    // widths are not limited to the screen.
    window.ColumnWidths[i] = store.ReadInteger(kLast, ColumnWidthName(i), window.ColumnWidths[i]);
  }

  // The viewers have to be read after this, since their defaults hang on the corrected main
  // window. With an empty store and a 1024 by 768 screen it lies at top 76, left 102 and is 760
  // wide; both viewers then get left 862, the text viewer top 206 and the picture viewer top 76.
  window.MainForm = CorrectMainWindowPosition(main, window.MainFormState, screen);
  window.TextForm = ReadViewer(store, "TextForm", TextViewerDefaultTop(window.MainForm),
                               ViewerDefaultLeft(window.MainForm), screen);
  window.PictureForm = ReadViewer(store, "PictureForm", PictureViewerDefaultTop(window.MainForm),
                                  ViewerDefaultLeft(window.MainForm), screen);

  window.History = LoadFolderHistory(store, first_folder.empty() ? folder : WithTrailingSlash(first_folder));

  // These two paths come from the own folder at each load and are not read from the store.
  const TempFilePaths temp = TempFilesIn(folder);
  record.DataTempFile = temp.data.string();
  record.IndexTempFile = temp.index.string();
  // Taken after the last read, so that problems noted by any of the reads above are included.
  loaded.problems = store.ProblemTexts();
  return loaded;
}

void SaveSettings(IniStore& store, const SettingsRecord& record, const WindowSettings& window,
                  bool cable_chosen) {
  SaveFileListSettings(store, window.FileList);
  store.WriteBool(kSettings, "Autoclick Next", window.AutoNext);
  store.WriteBool(kSettings, "Autocollect Libraries", record.AutocollectLibraries);
  store.WriteString(kSettings, "Fargo1 Librarydir", record.Fargo1LibraryDir);
  store.WriteString(kSettings, "Fargo2 Librarydir", record.Fargo2LibraryDir);
  // Without a choice, lines the store already holds are left alone, not removed.
  if (cable_chosen) {
    store.WriteInteger(kSettings, "Cabletype", CableSetting(record.Cable));
    store.WriteInteger(kSettings, "Port", record.PortIndex);
  }
  store.WriteBool(kSettings, "Show leftside-information", window.ShowLeftPanel);
  store.WriteBool(kSettings, "Show topline-information", window.ShowTopPanel);
  if (!record.SerialDevice.empty() || store.ValueExists(kSettings, "Serial device")) {
    store.WriteString(kSettings, "Serial device", record.SerialDevice);
  }
  if (!record.UsbCable.empty() || store.ValueExists(kSettings, "USB cable")) {
    store.WriteString(kSettings, "USB cable", record.UsbCable);
  }
  // "auto" is written only over an existing line. Going back from "ti89" to "auto" therefore
  // sticks, while a store that never named a model gets no line.
  if (record.Model != "auto" || store.ValueExists(kSettings, "Model")) store.WriteString(kSettings, "Model", record.Model);

  const WindowGeometry& main = window.MainForm;
  store.WriteInteger(kLast, "MainForm Height", main.Height);
  store.WriteInteger(kLast, "MainForm Width", main.Width);
  store.WriteInteger(kLast, "MainForm Top", main.Top);
  store.WriteInteger(kLast, "MainForm Left", main.Left);
  store.WriteInteger(kLast, "MainForm State", window.MainFormState);

  const WindowGeometry& text = window.TextForm.Geometry;
  store.WriteInteger(kLast, "TextForm Height", text.Height);
  store.WriteInteger(kLast, "TextForm Width", text.Width);
  store.WriteInteger(kLast, "TextForm Top", text.Top);
  store.WriteInteger(kLast, "TextForm Left", text.Left);
  store.WriteBool(kLast, "TextForm Stayontop", window.TextForm.StayOnTop);

  const WindowGeometry& picture = window.PictureForm.Geometry;
  store.WriteBool(kLast, "PictureForm Stayontop", window.PictureForm.StayOnTop);
  store.WriteInteger(kLast, "PictureForm Height", picture.Height);
  store.WriteInteger(kLast, "PictureForm Width", picture.Width);
  store.WriteInteger(kLast, "PictureForm Top", picture.Top);
  store.WriteInteger(kLast, "PictureForm Left", picture.Left);

  for (std::size_t i = 0; i < window.ColumnWidths.size(); ++i) {
    store.WriteInteger(kLast, ColumnWidthName(i), window.ColumnWidths[i]);
  }
  // The whole history is handed over, as LoadSettings took it from LoadFolderHistory.
  SaveFolderHistory(store, window.History);
}

LoadedSettings LoadSettingsFile(ScreenSize screen) {
  const IniStore store(SettingsFilePath());
  return LoadSettings(store, screen, UserDataFolder().string(), DocumentsFolder().string());
}

void SaveSettingsFile(const SettingsRecord& record, const WindowSettings& window) {
  // Read afresh so that values changed by hand or by Kestrel meanwhile, and not ours, survive.
  IniStore store(SettingsFilePath());
  // Leaves cable_chosen at its default of true, so the cable type and port are written on this
  // path in any case.
  SaveSettings(store, record, window);
  // Reached only when no value was refused with an exception; otherwise the file stays as it was.
  store.Save();
}

}  // namespace vantora
