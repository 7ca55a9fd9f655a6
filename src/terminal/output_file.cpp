#include "terminal/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/replaceable_target.h"

namespace vantora {

namespace {
constexpr const char* kNotOpenMessage = "File not open";

std::string Reason(int error) { return std::strerror(error); }

EOutputFileError CreateFailure(const std::filesystem::path& path, const std::string& reason) {
  return EOutputFileError("Cannot create file \"" + path.string() + "\": " + reason);
}

// The same rules as Vantora's file writers: only a regular file or a new name, a link only
// when it ends at a regular file.
void CheckTarget(const std::filesystem::path& path) {
  const ReplaceableCheck check = CheckReplaceable(path);
  if (!check.why_not.empty()) throw CreateFailure(path, check.why_not);
}
}  // namespace

OutputFile::~OutputFile() { Close(); }

void OutputFile::Create(const std::filesystem::path& path) {
  Close();
  CheckTarget(path);
  // Not truncated yet and without waiting: what was opened is checked once more, since the
  // name may have changed hands since the check.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) throw CreateFailure(path, Reason(errno));
  struct stat opened {};
  int error = ::fstat(fd, &opened) != 0 ? errno : 0;
  if (error == 0 && !S_ISREG(opened.st_mode)) {
    ::close(fd);
    throw CreateFailure(path, std::string("it is ") + FileKindOf(opened.st_mode) + ", not a regular file");
  }
  if (error == 0 && ::ftruncate(fd, 0) != 0) error = errno;
  if (error != 0) {
    ::close(fd);
    throw CreateFailure(path, Reason(error));
  }
  fd_ = fd;
  path_ = path;
  position_ = 0;
}

void OutputFile::Close() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

void OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw EOutputFileError(kNotOpenMessage);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      throw EOutputFileError("Cannot write to file \"" + path_.string() + "\": " +
                             Reason(written < 0 ? errno : EIO));
    }
    done += static_cast<std::size_t>(written);
    position_ += static_cast<std::uint64_t>(written);
  }
}

std::uint64_t OutputFile::Position() const {
  if (fd_ < 0) throw EOutputFileError(kNotOpenMessage);
  return position_;
}

}  // namespace vantora
