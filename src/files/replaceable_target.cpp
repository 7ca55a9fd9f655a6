/*
 * Decides whether a name may be replaced and which file the writing then lands on.
 * CheckReplaceable looks at the name itself first and follows it only if it is a symbolic link.
 * Refusals come back as text in `why_not`, and an empty text means yes.
 */
#include "files/replaceable_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace vantora {

const char* FileKindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "a special file";
}

ReplaceableCheck CheckReplaceable(const std::filesystem::path& target) {
  struct stat own {};
  if (::lstat(target.c_str(), &own) != 0) {
    // A new name; a missing folder shows when the file is made.
    if (errno == ENOENT) return {target, ""};
    return {target, std::strerror(errno)};
  }
  if (!S_ISLNK(own.st_mode)) {
    if (!S_ISREG(own.st_mode)) return {target, std::string("it is ") + FileKindOf(own.st_mode) + ", not a regular file"};
    return {target, ""};
  }
  struct stat end {};
  // The link itself was found above, so ENOENT here means that its end is missing.
  if (::stat(target.c_str(), &end) != 0) {
    if (errno != ENOENT) return {target, std::strerror(errno)};
    std::error_code ignored;
    return {target, "it is a symbolic link to \"" + std::filesystem::read_symlink(target, ignored).string() +
                        "\", which does not exist"};
  }
  if (!S_ISREG(end.st_mode)) {
    return {target, std::string("it is a symbolic link to ") + FileKindOf(end.st_mode) + ", not a regular file"};
  }
  std::error_code error;
  // Follows the whole chain, so that a later rename replaces the file at its end and not the link.
  std::filesystem::path resolved = std::filesystem::canonical(target, error);
  if (error) return {target, error.message()};
  return {resolved, ""};
}

}  // namespace vantora
