#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/save_as_92g.h"
#include "wizard/command_line.h"

namespace vantora {

class HostServices;
class SaveFileQuestion;

inline constexpr const char* kFargoBackupUpdatedText =
    "Your preinstalled Fargo-backup has been updated!\rYou probably need to update your libraries and your "
    "standardpack too.";
inline constexpr const char* kTemporaryFolderQuestion =
    "This file seems to be located in a temporary folder.\rDo you wish to save it on another location?";

// A preinstalled Fargo backup or standard pack by its name (without folder), in any case:
// "FARGO" first, "-" seventh, "92" as the first two of the last three characters.
bool IsFargoBackupName(std::string_view name);

// With SEND: a preinstalled Fargo backup given as the first file is installed into
// `own_folder` (under its lower-case name, the one the Fargo installation looks for) when the
// copy there is missing or older, and then nothing is sent: the command set and the first
// file are emptied. The copy is built beside the target, so a failure leaves the old copy.
// Returns true when it was installed. File errors propagate.
bool FargoBackupUpdate(ParamCommandsType& params, HostServices& host, const std::filesystem::path& own_folder);

// The system's temporary folders: temp_directory_path(), /tmp and /var/tmp.
std::vector<std::filesystem::path> SystemTemporaryFolders();

// The full name (made absolute) contains "temp" in any case, or the file lies under one of
// `temporary_folders`.
bool LooksTemporary(const std::string& file, const std::vector<std::filesystem::path>& temporary_folders);

// The save dialog for keeping a copy of `file`: extension from the first "." of the file's own
// name (at most 5 characters), the file's name, and `initial_folder`.
SaveDialogSetup TemporaryCopyDialogSetup(const std::string& file, const std::string& initial_folder);

// With SEND: offers to keep a copy of a first file that seems to lie in a temporary folder.
// `history_folder` is the first entry of the folder history. The task goes on with the
// original file. Returns true when a copy was written; a failed copy is not reported.
bool TemporaryFolderCheck(const ParamCommandsType& params, HostServices& host, SaveFileQuestion& save_question,
                          const std::string& history_folder,
                          const std::vector<std::filesystem::path>& temporary_folders = SystemTemporaryFolders());

// Both of the above in order at start-up; any error in them is ignored so the program starts anyway.
void StartupFileChecks(ParamCommandsType& params, HostServices& host, SaveFileQuestion& save_question,
                       const std::filesystem::path& own_folder, const std::string& history_folder,
                       const std::vector<std::filesystem::path>& temporary_folders = SystemTemporaryFolders()) noexcept;

// Copies `source` onto `target` with its modification time, replacing the target only once
// the copy is complete. Throws the file errors.
void CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace vantora
