#include "cli/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/file_errors.h"
#include "files/posix_file.h"

namespace vantora {

namespace fs = std::filesystem;

void CheckOutputTarget(const fs::path& output) {
  // The file is built beside the end of a link chain, so that folder is the one to check.
  const fs::path target = ReplaceableTarget(output);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string start = "Cannot create file \"" + output.string() + "\": ";
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    if (errno == ENOENT) throw EFCreateError(start + "the folder \"" + folder.string() + "\" does not exist");
    throw CreateError(output, errno);
  }
  if (!S_ISDIR(info.st_mode)) throw EFCreateError(start + "\"" + folder.string() + "\" is not a folder");
  // The effective ids decide, as they will for the write itself.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    throw EFCreateError(start + "the folder \"" + folder.string() + "\" does not take new files (" +
                        std::strerror(errno) + ")");
  }
}

}  // namespace vantora
