/*
 * Builds the rows of a folder view and keeps the settings and folder history behind it in an
 * IniStore. ListFiles collects directory entries, drops those whose extension is not in the
 * settings, has ReadFileInfo classify the others, and passes the finished rows to SortFileList.
 * FileListCompare is the one place that decides order, for the first listing and for later column
 * clicks alike. Nothing is kept here between calls: rows, sort column, settings and history all
 * belong to the caller.
 */
#include "files/file_list.h"

#include <algorithm>
#include <system_error>

#include "files/file_errors.h"
#include "settings/ini_store.h"

namespace vantora {
namespace {

constexpr const char* kSettingsSection = "Settings";
constexpr const char* kLastSection = "Last";

// Changes only A to Z, whatever the locale; the bytes of multi-byte characters pass through as
// they are.
std::string LowerAscii(std::string text) {
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string UpperAscii(std::string text) {
  for (auto& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Stored items count from 1 while the array counts from 0, so index 0 is "Last directory history
// item #1".
std::string HistoryValueName(std::size_t index) {
  return "Last directory history item #" + std::to_string(index + 1);
}

// Hidden files, folders and anything that is not a plain file (pipes, sockets, devices)
// are never listed; links count as what they point to.
bool IsListable(const std::filesystem::directory_entry& entry) {
  const auto name = entry.path().filename().string();
  if (name.empty() || name.front() == '.') return false;
  // The error_code overload keeps one entry that cannot be examined from throwing and ending the
  // whole listing; such an entry is left out.
  std::error_code error;
  return entry.is_regular_file(error) && !error;
}

}  // namespace

FileListSettings LoadFileListSettings(const IniStore& store) {
  FileListSettings settings;
  settings.ShowTi92Files = store.ReadBool(kSettingsSection, "Show TI92-files", true);
  settings.ShowTextFiles = store.ReadBool(kSettingsSection, "Show Text-files", true);
  settings.ShowFargo1 = store.ReadBool(kSettingsSection, "Show Fargo1-files", true);
  settings.ShowFargo2 = store.ReadBool(kSettingsSection, "Show Fargo2-files", true);
  // This key must match the one SaveFileListSettings writes letter for letter; if only one side
  // changes, saved lists are no longer found and the default comes back.
  settings.ShowExtensions = store.ReadString(kSettingsSection, "Show Extenstionsstring", kDefaultShowExtensions);
  return settings;
}

void SaveFileListSettings(IniStore& store, const FileListSettings& settings) {
  store.WriteBool(kSettingsSection, "Show TI92-files", settings.ShowTi92Files);
  store.WriteBool(kSettingsSection, "Show Text-files", settings.ShowTextFiles);
  store.WriteBool(kSettingsSection, "Show Fargo1-files", settings.ShowFargo1);
  store.WriteBool(kSettingsSection, "Show Fargo2-files", settings.ShowFargo2);
  store.WriteString(kSettingsSection, "Show Extenstionsstring", settings.ShowExtensions);
}

// With both flags set this equals kDefaultShowExtensions; with neither it is empty, and ListFiles
// then matches no file.
std::string ShowExtensionsFor(bool ti92_files, bool text_files) {
  std::string text;
  if (ti92_files) text += kFamilyShowExtensions;
  if (text_files) text += kTextExtensions;
  return text;
}

int FileListCompare(const FileListRow& first, const FileListRow& second, int column) {
  bool greater = false;
  switch (column) {
    case kSortByComment:
      greater = first.Comment > second.Comment;
      break;
    case kSortByType:
      greater = first.Type > second.Type;
      break;
    case kSortBySize:
      greater = first.SizeBytes > second.SizeBytes;
      break;
    default:
      greater = first.FileName > second.FileName;
      break;
  }
  return greater ? 1 : -1;
}

void SortFileList(std::vector<FileListRow>& rows, int column) {
  // std::string compares as unsigned bytes, the plain byte order the list wants.
  std::stable_sort(rows.begin(), rows.end(), [column](const FileListRow& a, const FileListRow& b) {
    // The arguments are swapped on purpose: "b sorts after a" is false for equal rows in both
    // directions, as stable_sort requires. Testing FileListCompare(a, b) < 0 instead would call
    // equal rows smaller than each other, since a tie gives -1.
    return FileListCompare(b, a, column) > 0;
  });
}

void FileListColumnClick(std::vector<FileListRow>& rows, int column, int& sort_column) {
  sort_column = column;
  SortFileList(rows, sort_column);
}

std::vector<FileListRow> ListFiles(const std::filesystem::path& folder, const FileListSettings& settings,
                                   const TypeNameTable& type_names, int sort_column,
                                   const std::function<void(const std::string&)>& status) {
  if (status) status("Listing directory");
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code error;
  if (!folder.empty()) {
    // A failed open or increment sets `error` and ends the loop; it is judged only afterwards,
    // where a missing folder goes on to the placeholder row.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (IsListable(*it)) entries.push_back(*it);
    }
  }
  // A folder that is there but cannot be read must not look empty.
  if (error && error != std::errc::no_such_file_or_directory) throw OpenError(folder, error.value());
  // Directory order is arbitrary; by name, rows that sort equal come out the same every time.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });

  std::vector<FileListRow> rows;
  const FargoFilter filter{settings.ShowFargo1, settings.ShowFargo2};
  // Hand-edited lists may be in any case.
  const std::string shown = UpperAscii(settings.ShowExtensions);
  for (const auto& entry : entries) {
    const auto name = entry.path().filename().string();
    // Both sides are upper case by now, so "prog.92p" gives ".92P" and is found in the list. A
    // name without a dot has no extension and is skipped.
    const auto extension = UpperAscii(DottedExtension(entry.path()));
    if (extension.empty() || shown.find(extension) == std::string::npos) continue;
    VariableFileType info;
    info.FileName = entry.path();
    FileListRow row;
    row.FileName = LowerAscii(name);
    row.DiskName = name;
    // One file that cannot be read or is damaged says so in its row; the rest still shows.
    try {
      // False here means a Fargo file whose switch is off, so it gets no row at all, unlike a
      // damaged one.
      if (!ReadFileInfo(info, filter)) continue;
    } catch (const Exception& problem) {
      // Size stays empty and SizeBytes 0, so these rows come first when sorting by size, along
      // with empty files.
      row.Comment = problem.Message();
      row.Type = kUnreadableFileType;
      rows.push_back(std::move(row));
      continue;
    }
    row.Comment = info.Description.empty() ? info.Comment : info.Description + " *";
    row.Type = FileKindText(info.Kind, type_names);
    row.Size = SizeText(info.FileSize);
    row.SizeBytes = info.FileSize;
    rows.push_back(std::move(row));
  }
  if (rows.empty()) {
    FileListRow placeholder;
    placeholder.FileName = kNoFilesRow;
    placeholder.Placeholder = true;
    rows.push_back(std::move(placeholder));
  }
  if (status) status("(none)");
  SortFileList(rows, sort_column);
  return rows;
}

FolderHistory LoadFolderHistory(const IniStore& store, const std::string& own_folder) {
  FolderHistory history;
  for (std::size_t i = 0; i < history.size(); ++i) {
    history[i] = store.ReadString(kLastSection, HistoryValueName(i), i == 0 ? own_folder : "");
  }
  return history;
}

void SaveFolderHistory(IniStore& store, const FolderHistory& history) {
  for (std::size_t i = 0; i < history.size(); ++i) store.WriteString(kLastSection, HistoryValueName(i), history[i]);
}

// Picking index 2 of a, b, c, d, e gives c, a, b, d, e; an index past the end returns the history
// unchanged.
FolderHistory HistoryWithPickedFirst(const FolderHistory& history, std::size_t picked) {
  FolderHistory moved = history;
  if (picked >= moved.size()) return moved;
  std::rotate(moved.begin(), moved.begin() + static_cast<std::ptrdiff_t>(picked),
              moved.begin() + static_cast<std::ptrdiff_t>(picked) + 1);
  return moved;
}

FolderHistory HistoryWithChosenFirst(const FolderHistory& history, const std::string& chosen) {
  FolderHistory moved;
  moved[0] = chosen;
  // Stops one short of the end because every item shifts down one place: a, b, c, d, e with x
  // chosen becomes x, a, b, c, d. A chosen folder that is already in the history is not removed
  // from its old place.
  std::copy(history.begin(), history.end() - 1, moved.begin() + 1);
  return moved;
}

}  // namespace vantora
