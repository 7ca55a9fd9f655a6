#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/file_info.h"

namespace vantora {

class IniStore;

// Every family's files: what the dialog's "TI92-files" box stands for.
inline constexpr const char* kFamilyShowExtensions =
    ".92G;.92E;.92L;.92M;.92C;.92T;.92S;.92D;.92A;.92I;.92P;.92F;.92X;.92B;"
    ".9XG;.9XE;.9XL;.9XM;.9XC;.9XT;.9XS;.9XD;.9XA;.9XI;.9XP;.9XF;.9XX;.9XY;.9XZ;.9XK;.9XU;.9XQ;"
    ".V2G;.V2E;.V2L;.V2M;.V2C;.V2T;.V2S;.V2D;.V2A;.V2I;.V2P;.V2F;.V2X;.V2Y;.V2Z;.V2K;.V2U;.V2Q;"
    ".89G;.89E;.89L;.89M;.89C;.89T;.89S;.89D;.89A;.89I;.89P;.89F;.89X;.89Y;.89Z;.89K;.89U;.89Q;";
inline constexpr const char* kTextExtensions = ".TXT;";
// Both kinds, as the dialog's two check boxes stand by default.
inline constexpr const char* kDefaultShowExtensions =
    ".92G;.92E;.92L;.92M;.92C;.92T;.92S;.92D;.92A;.92I;.92P;.92F;.92X;.92B;"
    ".9XG;.9XE;.9XL;.9XM;.9XC;.9XT;.9XS;.9XD;.9XA;.9XI;.9XP;.9XF;.9XX;.9XY;.9XZ;.9XK;.9XU;.9XQ;"
    ".V2G;.V2E;.V2L;.V2M;.V2C;.V2T;.V2S;.V2D;.V2A;.V2I;.V2P;.V2F;.V2X;.V2Y;.V2Z;.V2K;.V2U;.V2Q;"
    ".89G;.89E;.89L;.89M;.89C;.89T;.89S;.89D;.89A;.89I;.89P;.89F;.89X;.89Y;.89Z;.89K;.89U;.89Q;"
    ".TXT;";
inline constexpr const char* kNoFilesRow = "(no files to show)";
// The type column of a file that could not be read or is damaged; its comment says why.
inline constexpr const char* kUnreadableFileType = "(unreadable or damaged)";

// The show-files settings. Only ShowExtensions and the two Fargo switches change the list;
// the other two are the dialog's check boxes, kept so they can be saved as they were.
struct FileListSettings {
  std::string ShowExtensions = kDefaultShowExtensions;
  bool ShowFargo1 = true;
  bool ShowFargo2 = true;
  bool ShowTi92Files = true;
  bool ShowTextFiles = true;
};

FileListSettings LoadFileListSettings(const IniStore& store);
void SaveFileListSettings(IniStore& store, const FileListSettings& settings);

// The extension field the dialog rebuilds when one of its first two check boxes is clicked.
std::string ShowExtensionsFor(bool ti92_files, bool text_files);

struct FileListRow {
  std::string FileName;  // shown: the name on disk in lower case
  std::string DiskName;  // the name as it is on disk; what finds the file again
  std::string Comment;
  std::string Type;
  std::string Size;
  std::int64_t SizeBytes = 0;  // sort key of the "Size" column
  bool Placeholder = false;    // the single "(no files to show)" row
};

inline constexpr int kSortByName = 0;
inline constexpr int kSortByComment = 1;
inline constexpr int kSortByType = 2;
inline constexpr int kSortBySize = 3;

// 1 when `first` sorts after `second` in `column`, -1 otherwise (equal rows included).
// Texts compare byte by byte, case-sensitive; the size column compares the byte counts.
int FileListCompare(const FileListRow& first, const FileListRow& second, int column);

// Ascending by `column`; rows that compare equal keep their order.
void SortFileList(std::vector<FileListRow>& rows, int column);

// A click on a column header: that column becomes the sort column (never a reversed order).
void FileListColumnClick(std::vector<FileListRow>& rows, int column, int& sort_column);

// Lists `folder` as the file page shows it: regular files that are not hidden (no leading dot),
// whose upper-case extension with its dot occurs in ShowExtensions and that ReadFileInfo keeps,
// sorted by `sort_column`. A missing folder, or one with nothing to show, gives the single
// placeholder row; one that cannot be read raises EFOpenError. A file that cannot be read or
// is damaged gets a row of type kUnreadableFileType with the reason as comment. `status`,
// when set, is told what is going on. The caller clears the link's abort request first.
std::vector<FileListRow> ListFiles(const std::filesystem::path& folder, const FileListSettings& settings,
                                   const TypeNameTable& type_names, int sort_column = kSortByName,
                                   const std::function<void(const std::string&)>& status = {});

// The folder history: item 0 is the current folder.
using FolderHistory = std::array<std::string, 5>;

// Item #1 defaults to `own_folder`, the others to empty.
FolderHistory LoadFolderHistory(const IniStore& store, const std::string& own_folder);
void SaveFolderHistory(IniStore& store, const FolderHistory& history);

// The picked item moves to the front; the items before it move down by one.
FolderHistory HistoryWithPickedFirst(const FolderHistory& history, std::size_t picked);
// The chosen folder goes to the front; the last item drops out.
FolderHistory HistoryWithChosenFirst(const FolderHistory& history, const std::string& chosen);

}  // namespace vantora
