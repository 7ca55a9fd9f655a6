#pragma once

#include <filesystem>

namespace vantora {

// Where the per-user files live, following the XDG base directory rules. Each call
// reads the environment afresh, so tests can point the programs at scratch folders.

// $XDG_CONFIG_HOME/vantora/vantora.ini, or ~/.config/vantora/vantora.ini when
// XDG_CONFIG_HOME is unset, empty or relative.
std::filesystem::path SettingsFilePath();

// $XDG_DATA_HOME/vantora/ (with the trailing separator), or ~/.local/share/vantora/.
std::filesystem::path UserDataFolder();

// Where a person's own files are looked for first (with the trailing separator): the XDG
// documents folder of user-dirs.dirs when it exists, else ~/Documents when it exists, else
// the home folder. Never the hidden data folder, which holds the program's own files.
std::filesystem::path DocumentsFolder();

// UserDataFolder(), created with owner-only access when it is missing.
// Throws std::system_error naming the folder that could not be made.
std::filesystem::path EnsureUserDataFolder();

// Creates `folder` and any missing parents; every folder made here gets mode 0700.
// Throws std::filesystem::filesystem_error whose path1() is the folder that failed.
void CreatePrivateFolders(const std::filesystem::path& folder);

}  // namespace vantora
