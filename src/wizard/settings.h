#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_list.h"
#include "link/cable_type.h"

namespace vantora {

class IniStore;

inline constexpr std::uint8_t kPortIndexCount = 4;

inline constexpr std::int32_t kWindowStateNormal = 0;
inline constexpr std::int32_t kWindowStateMinimized = 1;
inline constexpr std::int32_t kWindowStateMaximized = 2;

// The options the main window keeps for the whole run.
struct SettingsRecord {
  // The show-files filter as loaded; what is saved is WindowSettings::FileList, so the
  // show-files dialog updates both.
  std::string ExtensionFilter = kDefaultShowExtensions;
  bool ShowFargo1Files = true;
  bool ShowFargo2Files = true;
  bool StoreFolders = true;  // not stored: true at every start
  bool AutocollectLibraries = true;
  std::string IndexTempFile;
  std::string DataTempFile;
  std::string Fargo1LibraryDir;
  std::string Fargo2LibraryDir;
  CableType Cable = CableType::Serial;  // never None
  std::uint8_t PortIndex = 0;           // always below kPortIndexCount
  bool CheckRegistry = true;  // read only
  bool ShowCredits = false;   // read only
  // Device path that replaces /dev/ttyS<PortIndex>; empty: no override.
  std::string SerialDevice;
  // Which USB cable the USB cable type opens: empty for the first one, "bus:device" or a
  // serial number.
  std::string UsbCable;
  // The calculator: "auto" (found by the first ready check) or a model's setting name ("ti89").
  std::string Model = "auto";
  // Where the help and info pages come from; empty: the installed local pages. Read only,
  // so a hand-written address is never touched by a save.
  std::string Website;

  friend bool operator==(const SettingsRecord&, const SettingsRecord&) = default;
};

struct ScreenSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct WindowGeometry {
  std::int32_t Height = 0;
  std::int32_t Width = 0;
  std::int32_t Top = 0;
  std::int32_t Left = 0;

  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

struct ViewerSettings {
  // Room for a whole TI-92 screen and a status line that reads.
  WindowGeometry Geometry{220, 300, 0, 0};
  bool StayOnTop = true;
  // Whether the store gave the viewer a place on the screen; without one it opens beside the
  // window as the window is when the viewer is first shown.
  bool PlaceStored = false;

  friend bool operator==(const ViewerSettings&, const ViewerSettings&) = default;
};

// The loaded values that belong to the windows rather than to the record.
struct WindowSettings {
  bool ShowLeftPanel = true;
  bool ShowTopPanel = true;
  bool AutoNext = false;
  WindowGeometry MainForm{407, 638, 0, 0};
  std::int32_t MainFormState = kWindowStateNormal;
  ViewerSettings TextForm;
  ViewerSettings PictureForm;
  // Wide enough that names, comments, types and sizes read whole at the default window size.
  std::array<std::int32_t, 4> ColumnWidths{130, 150, 65, 55};
  FolderHistory History;
  FileListSettings FileList;
};

struct LoadedSettings {
  SettingsRecord record;
  WindowSettings window;
  // Whether the store names a cable at all ("Cabletype", "Port", "Serial device" or "USB
  // cable"): without one, the record's cable is only the default, which nobody chose.
  bool cable_chosen = false;
  // The stored values that could not be used, one line each, naming what was used instead.
  std::vector<std::string> problems;
};

// One tenth of the screen's height and width: where the main window goes when it has no
// place of its own or its place is off the screen.
WindowGeometry DefaultMainWindowPosition(const WindowGeometry& main, ScreenSize screen);

// A top beyond the screen's height (unless maximised) or a negative top goes back to the
// default; the same for left with the width. Sizes are kept.
WindowGeometry CorrectMainWindowPosition(const WindowGeometry& main, std::int32_t state, ScreenSize screen);

// A stored width or height beyond the screen's is cut to the screen's (a window far larger
// than the screen costs memory in proportion and shows nothing useful); one that is not
// positive becomes the default's, itself cut to the screen. A screen dimension that is not
// known (not positive) leaves that dimension as stored. Places are corrected apart.
WindowGeometry ClampWindowSize(const WindowGeometry& window, const WindowGeometry& defaults, ScreenSize screen);

// The viewers open beside the main window: left at its right edge, the text viewer 130
// pixels below its top, the picture viewer level with it. `main` is the corrected geometry.
std::int32_t TextViewerDefaultTop(const WindowGeometry& main);
std::int32_t PictureViewerDefaultTop(const WindowGeometry& main);
std::int32_t ViewerDefaultLeft(const WindowGeometry& main);

// A top or left off the screen (negative or beyond its size) goes back to the default.
WindowGeometry CorrectViewerPosition(const WindowGeometry& viewer, std::int32_t default_top,
                                     std::int32_t default_left, ScreenSize screen);

// Every value with its default. `own_folder` is the per-user data folder; it is the default
// for the library folders and holds the temporary receive files. `first_folder` is the first
// history item's default, the folder the file page shows on first use (the own folder when
// empty). A stored cable, port or window state outside its range reads as its default,
// because the rest of the program indexes tables with them; such values, and text where a
// number belongs, are listed in `problems`. Window places and sizes off the screen are
// corrected silently: they follow the screen, which may change between runs.
LoadedSettings LoadSettings(const IniStore& store, ScreenSize screen, const std::string& own_folder,
                            const std::string& first_folder = "");

// Writes the values the program owns into the store; the caller saves it. "Check Registry",
// the easter egg and "Website" are never written; "Serial device" and "USB cable" are written
// when they have a text or the store already holds them, so that clearing one sticks and no
// empty line appears.
// The cable values ("Cabletype", "Port") are written only when `cable_chosen`: a default
// nobody chose must not read as a choice at the next start.
// A value with a line break throws std::invalid_argument (the store is then left unsaved).
void SaveSettings(IniStore& store, const SettingsRecord& record, const WindowSettings& window,
                  bool cable_chosen = true);

// The same against the settings file of SettingsFilePath(), the folder of UserDataFolder() and
// the first folder of DocumentsFolder().
LoadedSettings LoadSettingsFile(ScreenSize screen);
void SaveSettingsFile(const SettingsRecord& record, const WindowSettings& window);

}  // namespace vantora
