/*
 * Opens and reads regular files only, with a size limit that is checked once against the reported
 * size and again while reading.
 */
#include "files/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/file_errors.h"

namespace vantora {

FileHandle OpenRegularFile(const std::filesystem::path& file) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY keeps a terminal from becoming
  // the controlling one.
  FileHandle handle(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!handle.IsOpen()) throw OpenError(file, errno);
  struct stat info {};
  // Asks about the open descriptor, not the path, so the answer holds for the very file that will
  // be read.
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
  // A file that grows while it is read is held to the same limit.
  auto content = ReadToEnd(handle, file, limit);
  if (!content) throw EFileFormatError(too_large);
  return std::move(*content);
}

}  // namespace vantora
