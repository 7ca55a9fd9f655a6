#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantora {

inline constexpr const char* kContentFileName = "content.92g";
inline constexpr const char* kContentComment = "Content of calculator";
inline constexpr const char* kContentNotSavedText =
    "The content of the calculator has not been saved, so the Fargo-backup is not sent: it would replace "
    "everything on the calculator.\rGo back and let Vantora receive the content first.";

// "2.01" gives "2_01": the first character, "_", the text from the third character on.
// Nothing when the text is too short to make a tag of.
std::optional<std::string> FargoVersionTag(const std::string& rom_version);

// "fargo2-" or "fargo1-" + tag + ".92b".
std::string FargoBackupName(bool new_fargo, const std::string& tag);

// The first of own folder, Fargo v1 library folder, Fargo v2 library folder that holds `name`;
// the bare name (looked up in the working folder) when none does.
std::filesystem::path FindFargoBackup(const std::string& name, const std::filesystem::path& own_folder,
                                      const std::string& fargo1_library_dir, const std::string& fargo2_library_dir);

// The standard pack beside the backup: the first six characters of its name + "-standardpack.92g".
std::filesystem::path StandardPackFor(const std::filesystem::path& backup_file);

}  // namespace vantora
