#include "files/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "files/file_errors.h"

namespace vantora {

FileHandle OpenRegularFile(const std::filesystem::path& file) {
  FileHandle handle(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!handle.IsOpen()) throw OpenError(file, errno);
  struct stat info {};
  if (::fstat(handle.Get(), &info) != 0) throw ReadError(file, errno);
  if (!S_ISREG(info.st_mode)) {
    throw EFOpenError("Cannot open file \"" + file.string() + "\": it is not a regular file");
  }
  return handle;
}

std::vector<std::uint8_t> ReadRegularFileUpTo(const std::filesystem::path& file, std::size_t limit,
                                              const std::string& too_large) {
  const FileHandle handle = OpenRegularFile(file);
  struct stat info {};
  if (::fstat(handle.Get(), &info) != 0) throw ReadError(file, errno);
  if (static_cast<std::uintmax_t>(info.st_size) > limit) throw EFileFormatError(too_large);
  std::vector<std::uint8_t> content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  std::array<std::uint8_t, 64 * 1024> chunk{};
  for (;;) {
    const ssize_t got = ::read(handle.Get(), chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ReadError(file, errno);
    }
    if (got == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (content.size() + static_cast<std::size_t>(got) > limit) throw EFileFormatError(too_large);
    content.insert(content.end(), chunk.begin(), chunk.begin() + got);
  }
  return content;
}

}  // namespace vantora
