#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/file_info.h"
#include "files/file_list.h"

namespace vantora {

// What the information panel beside the file list shows for a selection, in UTF-8.
struct InfoPanelData {
  std::string FileInfoLine = "File not found!";
  std::string TypeLine = "-";
  std::string FullComment;
  bool CommentReadOnly = false;  // a Fargo description is shown read-only
  bool ShowIncludedVariables = false;  // the list, its label and frame, and "&View"
  std::vector<IncludedVariable> IncludedVariables;
  bool ShowRequiredLibraries = false;
  std::string RequiredLibraries;  // joined by ", "
  // "4 kb (#3)"; nothing when the selection has no file, and the field keeps what it showed.
  std::optional<std::string> TotSize;
  // Companion files beside the selected one (same name up to its first dot).
  std::optional<std::filesystem::path> CompanionText;
  std::optional<std::filesystem::path> CompanionPicture;
  // The classification of the first selected file, when it was found.
  std::optional<VariableFileType> Info;
};

// The panel for the rows at `selected` (indices into `rows`, in list order) of the listing of
// `folder`. Rows are found again by their name on disk. Errors reading the file
// (EFOpenError, EInOutError) reach the caller.
InfoPanelData FileListClick(const std::filesystem::path& folder, const std::vector<FileListRow>& rows,
                            const std::vector<std::size_t>& selected, const TypeNameTable& type_names,
                            const std::function<void(const std::string&)>& status = {});

// The file beside `file` named like it up to its first dot, with `extension` (".txt", ".bmp").
// An exact name is preferred; otherwise a name that differs only in ASCII case.
std::optional<std::filesystem::path> CompanionFile(const std::filesystem::path& file, const std::string& extension);

// Widths of the panel's parts for a main window `window_width` wide.
struct InfoPanelLayout {
  int PanelWidth = 0;
  int FrameWidth = 0;  // each of the three frames
  int CommentWidth = 0;
  int IncVarListWidth = 0;
  int NameColumnWidth = 0;
  int TypeColumnWidth = 0;
  int LibrariesWidth = 0;
};

InfoPanelLayout LayoutInfoPanel(int window_width);

}  // namespace vantora
