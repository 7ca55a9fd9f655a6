/*
 * Gathers what the information panel shows for a selection and works out the panel's widths. The
 * first selected row supplies the file info, comment, variables, companions and libraries; the
 * other rows add only to the size total and count. A missing or placeholder first row ends the
 * work early, leaving the panel's defaults.
 */
#include "files/info_panel.h"

#include <algorithm>
#include <system_error>

#include "files/find_ignoring_case.h"
#include "files/ti_charset.h"

namespace vantora {
namespace {

bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && !error;
}

bool FillsIncludedVariables(std::uint8_t kind) {
  return kind != fkUnrecognized && kind != fkText;
}

}  // namespace

std::optional<std::filesystem::path> CompanionFile(const std::filesystem::path& file, const std::string& extension) {
  const auto name = file.filename().string();
  // Cut at the first dot, not the last: prog.v2.89p with .txt looks for prog.txt. Without a dot,
  // find returns npos and substr keeps the whole name.
  const auto wanted = name.substr(0, name.find('.')) + extension;
  return FindFileIgnoringCase(file.parent_path(), wanted);
}

InfoPanelData FileListClick(const std::filesystem::path& folder, const std::vector<FileListRow>& rows,
                            const std::vector<std::size_t>& selected, const TypeNameTable& type_names,
                            const std::function<void(const std::string&)>& status) {
  InfoPanelData panel;
  if (selected.empty() || selected.front() >= rows.size()) return panel;
  const auto& first = rows[selected.front()];
  const auto path = folder / first.DiskName;
  if (first.Placeholder || first.DiskName.empty() || !IsFile(path)) return panel;

  if (status) status("Calculating size");
  std::int64_t total = 0;
  std::size_t count = 0;
  for (const auto index : selected) {
    if (index >= rows.size()) continue;
    std::error_code error;
    const auto size = std::filesystem::file_size(folder / rows[index].DiskName, error);
    if (!error) total += static_cast<std::int64_t>(size);
    // Counted even when its size could not be read, so the number may include rows that added
    // nothing to the total; indices beyond the rows are left out of both.
    ++count;
  }
  panel.TotSize = SizeText(total) + " (#" + std::to_string(count) + ")";
  if (status) status("(none)");

  VariableFileType info;
  info.FileName = path;
  ReadFileInfo(info);
  panel.FileInfoLine = "File info of " + first.FileName;
  panel.TypeLine = FileKindText(info.Kind, type_names);
  panel.ShowIncludedVariables = FillsIncludedVariables(info.Kind);
  if (panel.ShowIncludedVariables) {
    panel.IncludedVariables = ListIncludedVariables(path, type_names);
    for (IncludedVariable& variable : panel.IncludedVariables) variable.Name = TiToUtf8(variable.Name);
  }

  panel.CompanionText = CompanionFile(path, ".txt");
  panel.CompanionPicture = CompanionFile(path, ".bmp");

  if (!info.Description.empty()) {
    panel.FullComment = "Fargo: " + info.Description;
    panel.CommentReadOnly = true;
  } else {
    panel.FullComment = info.Comment;
    // A Flash file has no comment of its own: this one is made from its header.
    panel.CommentReadOnly = IsFlashKind(info.Kind);
  }

  if (info.LibraryCount > 0 && (info.Kind == fkFargo1Program || info.Kind == fkFargo2Program)) {
    panel.ShowRequiredLibraries = true;
    for (std::size_t i = 0; i < info.Libraries.size(); ++i) {
      if (i > 0) panel.RequiredLibraries += ", ";
      panel.RequiredLibraries += TiToUtf8(info.Libraries[i]);
    }
  }
  // Moved last, since the lines above still read from `info`.
  panel.Info = std::move(info);
  return panel;
}

InfoPanelLayout LayoutInfoPanel(int window_width) {
  // Windows narrower than 550 are laid out as 550. Fractions are cut off: at 550 the panel is 135,
  // the frame 124, the comment 122 and the name column 67.
  const double width = std::max(window_width, 550);
  InfoPanelLayout layout;
  layout.PanelWidth = static_cast<int>(width * 0.245455);
  layout.FrameWidth = static_cast<int>(width * 0.225818);
  layout.CommentWidth = layout.FrameWidth - 2;
  layout.IncVarListWidth = layout.FrameWidth - 2;
  layout.NameColumnWidth = static_cast<int>(layout.IncVarListWidth * 0.55);
  layout.TypeColumnWidth = static_cast<int>(layout.IncVarListWidth * 0.35);
  layout.LibrariesWidth = layout.FrameWidth - 2;
  return layout;
}

}  // namespace vantora
