#include "settings/last_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <system_error>

#include "settings/user_paths.h"

namespace vantora {

namespace {

namespace fs = std::filesystem;

// The longest model setting with its line break, and some room: a file larger than this is no
// file of ours.
constexpr std::size_t kLongestFile = 64;
constexpr std::size_t kLongestSetting = 16;

fs::path LastModelPath() { return SettingsFilePath().parent_path() / "last-model"; }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

void Warn(std::string* warning, const fs::path& file, const std::string& why) {
  if (warning != nullptr) *warning = "The file \"" + file.string() + "\" was ignored: " + why + ".";
}

std::string ErrorText(int code) { return std::generic_category().message(code); }

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::string ReadLastModel(std::string* warning) {
  const fs::path path = LastModelPath();
  // Without waiting on a FIFO and without making a terminal ours.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) {
    if (errno != ENOENT && errno != ENOTDIR) Warn(warning, path, ErrorText(errno));
    return {};
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    Warn(warning, path, ErrorText(errno));
    return {};
  }
  if (!S_ISREG(info.st_mode)) {
    Warn(warning, path, "it is not a regular file");
    return {};
  }
  if (static_cast<std::uintmax_t>(info.st_size) > kLongestFile) {
    Warn(warning, path, "it is larger than a model's name");
    return {};
  }
  char buffer[kLongestFile + 1];
  std::size_t got = 0;
  // Read to the end, never past the limit: the file may have grown since fstat.
  while (got < sizeof buffer) {
    const ssize_t n = ::read(file.get(), buffer + got, sizeof buffer - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      Warn(warning, path, ErrorText(errno));
      return {};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kLongestFile) {
    Warn(warning, path, "it is larger than a model's name");
    return {};
  }
  std::string setting(buffer, got);
  if (const std::size_t end = setting.find('\n'); end != std::string::npos) setting.resize(end);
  if (setting.size() > kLongestSetting) {
    Warn(warning, path, "it holds no model's name");
    return {};
  }
  return setting;
}

void RememberLastModel(const std::string& setting, std::string* warning) {
  if (setting == ReadLastModel()) return;
  const fs::path path = LastModelPath();
  try {
    CreatePrivateFolders(path.parent_path());
  } catch (const std::exception& error) {
    Warn(warning, path, std::string("not written: ") + error.what());
    return;
  }
  // A new file of our own, never one that stands there already (a link planted there would
  // make the write land in its target).
  std::random_device random;
  fs::path partial;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    partial = path.parent_path() / (".last-model." + std::to_string(random()) + ".new");
    fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    Warn(warning, path, "not written: " + ErrorText(errno));
    return;
  }
  Descriptor out(fd);
  int code = WriteAll(out.get(), setting + "\n") ? 0 : errno;
  if (const int close_error = out.Release(); code == 0) code = close_error;
  // Renamed whole over the old one, so a reader never sees half.
  if (code == 0 && ::rename(partial.c_str(), path.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(partial.c_str());
    Warn(warning, path, "not written: " + ErrorText(code));
  }
}

}  // namespace vantora
