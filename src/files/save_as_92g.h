#pragma once

#include <array>
#include <ctime>
#include <filesystem>
#include <string>

#include "files/file_family.h"
#include "files/file_writer_view.h"
#include "files/temp_receive_files.h"

namespace vantora {

struct FileSaveSettings {
  bool store_folders = true;  // "Store folders": folder entries in group files
  TempFilePaths temp;
  FileFamily family = FileFamily::Ti92;  // whose signature the file is written with
};

inline constexpr const char* kNothingReceivedText = "Nothing was received, so there is nothing to save.";

// Writes `file_name` from the temporary receive files: one entry per received item, with
// folder entries in group files when store_folders is on; raw_mode writes backup blocks.
// The file is built beside the target and takes its place only when complete, so a failure
// leaves an existing file as it was. What the header has no room for is cut: names to 8
// characters, the comment to 34. Each variable's entry carries its record's attribute (an
// archived one as 3). A record without a folder never opens a folder entry; it
// joins the folder run before it. More than 255 entries is an error before anything is written.
// Returns true when the file was written or nothing had been received (an existing file is
// then left alone); false after an error, which has been shown and, with `report`, reported.
bool SaveAs92g(const FileWriterContext& context, const FileSaveSettings& settings,
               const std::filesystem::path& file_name, bool raw_mode, const std::string& comment, bool report);

// Asks for the comment of `file_name`, offering "File dated <date> <time>." for `now`
// in the C library's short date and long time format (%x, %X) of the current locale.
std::string AskComment(FileWriterView& view, const std::filesystem::path& file_name, std::time_t now);

// How the window sets up its save dialog. An empty file name or folder leaves the
// dialog's own as it stands.
struct SaveDialogSetup {
  std::string title;
  std::string default_extension;
  std::string filter;  // description|pattern pairs joined by '|'
  std::string file_name;
  std::string initial_folder;
  friend bool operator==(const SaveDialogSetup&, const SaveDialogSetup&) = default;
};

// "&Save to file" on the save page: a single received variable is proposed under its own
// name and its type's extension in `family`; anything else as the family's group file. Reads
// the index file, so it throws the file errors of ReadTempIndex.
SaveDialogSetup ReceivedSaveDialogSetup(const TempFilePaths& temp, const std::array<std::string, 32>& type_names,
                                        FileFamily family = FileFamily::Ti92);
// The backup job's save step, opening in the file page's current folder: a TI-92's backup file,
// or the group file that holds a Flash model's backup.
SaveDialogSetup BackupSaveDialogSetup(const std::filesystem::path& current_folder,
                                      FileFamily family = FileFamily::Ti92);

}  // namespace vantora
