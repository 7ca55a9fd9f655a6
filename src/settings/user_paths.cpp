/*
 * Turns environment variables and the password database into the program's folders, and creates
 * such folders for the owner alone. BaseFolder takes an absolute variable as it stands and asks
 * HomeFolder only when it has to fall back, so a missing home matters only then. DocumentsFolder
 * always needs a home. The path functions create nothing; EnsureUserDataFolder does so through
 * CreatePrivateFolders.
 */
#include "settings/user_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace vantora {
namespace {

namespace fs = std::filesystem;

fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;

  // sysconf gives -1 when it has no limit to suggest, hence the starting size of 4096.
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  // getpwuid_r returns its error code instead of setting errno. The strings of `entry` lie in
  // `buffer`, which therefore has to live until pw_dir has been copied into the returned path.
  while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  // A user without an entry gives a null `found` with error 0, so ENOENT stands in for the code.
  if (found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
    throw std::system_error(error != 0 ? error : ENOENT, std::generic_category(),
                            "Cannot find the home folder: HOME is not set and the user has no "
                            "password entry");
  }
  return found->pw_dir;
}

// The XDG rule: a relative value is to be ignored, like an empty one.
fs::path BaseFolder(const char* variable, const char* home_relative_default) {
  if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
    fs::path base(value);
    if (base.is_absolute()) return base;
  }
  return HomeFolder() / home_relative_default;
}

}  // namespace

fs::path SettingsFilePath() { return BaseFolder("XDG_CONFIG_HOME", ".config") / "vantora" / "vantora.ini"; }

fs::path UserDataFolder() { return BaseFolder("XDG_DATA_HOME", ".local/share") / "vantora" / ""; }

fs::path DocumentsFolder() {
  const fs::path home = HomeFolder();
  std::error_code error;
  const auto usable = [&](const fs::path& folder) {
    return !folder.empty() && folder.is_absolute() && fs::is_directory(folder, error);
  };
  // Lines like XDG_DOCUMENTS_DIR="$HOME/Dokumente", as xdg-user-dirs writes them.
  std::ifstream dirs(BaseFolder("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  for (std::string line; std::getline(dirs, line);) {
    // The extra character in the size check is the closing quote: without it, a line ending right
    // after the opening quote would pass and the length below would wrap around.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
    // The empty last part adds a separator, so "/home/u" and "/home/u/." both become "/home/u/"
    // and compare equal to the home folder.
    const fs::path folder = (fs::path(value) / "").lexically_normal();
    // A documents folder set to the home folder itself means "none".
    if (usable(folder) && folder != (home / "").lexically_normal()) return folder;
  }
  if (usable(home / "Documents")) return home / "Documents" / "";
  return home / "";
}

fs::path EnsureUserDataFolder() {
  fs::path folder = UserDataFolder();
  try {
    CreatePrivateFolders(folder);
  } catch (const fs::filesystem_error& error) {
    throw std::system_error(error.code(),
                            "Cannot create the data folder \"" + error.path1().string() + "\"");
  }
  return folder;
}

void CreatePrivateFolders(const fs::path& folder) {
  auto fail = [](const fs::path& where, int code) {
    throw fs::filesystem_error("cannot create the folder", where,
                               std::error_code(code, std::generic_category()));
  };

  // Walk up to the first folder that exists, then create downwards.
  std::vector<fs::path> missing;
  fs::path start = folder.lexically_normal();
  // Otherwise "a/b/" and "a/b" would both be listed as missing. The root has no relative path and
  // stays as it is.
  if (!start.has_filename() && start.has_relative_path()) start = start.parent_path();  // "a/b/"
  for (fs::path current = start; !current.empty();) {
    struct stat info {};
    if (stat(current.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) fail(current, ENOTDIR);
      break;
    }
    // ENOTDIR keeps the walk going: for "/f/x" where "/f" is a file, it climbs to "/f" and the
    // exception names that.
    if (errno != ENOENT && errno != ENOTDIR) fail(current, errno);
    missing.push_back(current);
    fs::path parent = current.parent_path();
    if (parent == current) break;
    current = parent;
  }

  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (mkdir(it->c_str(), 0700) != 0) {
      // Saved first, because the stat below may overwrite errno.
      int code = errno;
      struct stat info {};
      // Someone else made it meanwhile: fine, as long as it is a folder.
      if (code == EEXIST && stat(it->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
      fail(*it, code);
    }
    // The umask may have taken away owner bits; the folder is ours, so say exactly what we want.
    if (chmod(it->c_str(), 0700) != 0) fail(*it, errno);
  }
}

}  // namespace vantora
