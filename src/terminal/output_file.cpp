#include "terminal/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantora {

namespace {
constexpr const char* kNotOpenMessage = "File not open";

std::string Reason(int error) { return std::strerror(error); }
}  // namespace

OutputFile::~OutputFile() { Close(); }

void OutputFile::Create(const std::filesystem::path& path) {
  Close();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw EOutputFileError("Cannot create file \"" + path.string() + "\": " + Reason(errno));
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
