#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "files/temp_receive_files.h"

namespace vantora {

struct TransferContext;

// A place for received data whose file could not be written, so that a long receive is not
// lost: a new folder "<output>.received" beside the output, else
// "received/<file name>-<date>-<time>" in the user's data folder. `write` fills the new folder
// it is given and returns false (or throws std::exception) when it cannot; that folder is then
// removed and the next place tried. The folder that holds the data, or nothing.
std::optional<std::filesystem::path> KeepInNewFolder(
    const std::filesystem::path& output, const std::function<bool(const std::filesystem::path& folder)>& write);

// Saves what the temporary receive files hold into a KeepInNewFolder place: a backup under the
// output's file name; variables one file each, named "folder.name.92x" (the model's extensions; one file holds one
// variable, so neither the 255-entry limit nor a file too large for the disk stands in the way).
// `scratch` is a folder for working files. Errors are shown through the context's host.
std::optional<std::filesystem::path> KeepReceived(TransferContext& context, const TempFilePaths& temp,
                                                  const std::filesystem::path& output, bool backup,
                                                  const std::string& comment, const std::filesystem::path& scratch);

}  // namespace vantora
