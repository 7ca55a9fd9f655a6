/*
 * Plays the calculator's end of a serial line over a pseudo-terminal: this side reads and writes
 * the master, while the other program opens the slave by its path or through a symlink.
 * ReceiveByte and SendByte try the system call first and fall back on WaitFor, which polls the
 * master together with an event descriptor. RequestStop sets a flag and signals that descriptor,
 * so a waiting call returns early. From then on both calls fail at once until ResetStop. The read
 * buffer has no lock of its own.
 */
#include "sim/pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantora::sim {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Leaves -1 behind, so a second call does nothing and members that were never opened can be passed
// too.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A symlink whose target no longer exists is left over from an earlier run.
bool IsStaleSymlink(const std::filesystem::path& path) {
  struct stat link_info {};
  if (::lstat(path.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) return false;
  struct stat target_info {};
  // lstat looked at the link itself, stat follows it. Only ENOENT counts: a target that cannot be
  // reached for another reason, such as missing permission, keeps its link.
  return ::stat(path.c_str(), &target_info) != 0 && errno == ENOENT;
}

}  // namespace

PtyLink::PtyLink() {
  try {
    // O_NONBLOCK makes reads and writes return at once, so all waiting happens in WaitFor, where a
    // stop can end it.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0) throw SimError("cannot create a pseudo-terminal: " + Reason(errno));
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw SimError("cannot unlock the pseudo-terminal: " + Reason(errno));
    }
    char name[128] = {};
    if (const int error = ::ptsname_r(master_, name, sizeof name); error != 0) {
      throw SimError("cannot name the pseudo-terminal: " + Reason(error));
    }
    slave_path_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave_ < 0) throw SimError("cannot open " + slave_path_ + ": " + Reason(errno));

    // On Linux the master's terminal settings are the slave's.
    termios settings{};
    if (::tcgetattr(master_, &settings) != 0) {
      throw SimError("cannot read the line settings of " + slave_path_ + ": " + Reason(errno));
    }
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    // Without raw mode the terminal layer would echo bytes and alter some, for example turn 0x0D
    // into 0x0A on the way to the slave.
    if (::tcsetattr(master_, TCSANOW, &settings) != 0) {
      throw SimError("cannot set the line settings of " + slave_path_ + ": " + Reason(errno));
    }

    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) throw SimError("cannot create an event descriptor: " + Reason(errno));
  } catch (...) {
    // The destructor does not run for an object whose first constructor throws, so the descriptors
    // are closed here.
    CloseFd(wake_);
    CloseFd(slave_);
    CloseFd(master_);
    throw;
  }
}

PtyLink::PtyLink(const std::filesystem::path& symlink) : PtyLink() {
  // From here on the destructor closes the descriptors if we throw.
  if (::symlink(slave_path_.c_str(), symlink.c_str()) != 0) {
    int error = errno;
    if (error == EEXIST && IsStaleSymlink(symlink)) {
      error = 0;
      if (::unlink(symlink.c_str()) != 0 || ::symlink(slave_path_.c_str(), symlink.c_str()) != 0) {
        error = errno;
      }
    }
    if (error != 0) {
      throw SimError("cannot create the link " + symlink.string() + ": " +
                     (error == EEXIST ? std::string("it already exists and is not a stale symlink")
                                      : Reason(error)));
    }
  }
  // Set only once the link exists: after a throw above, the destructor finds an empty path and
  // leaves the file there alone.
  symlink_ = symlink;
}

PtyLink::~PtyLink() {
  if (!symlink_.empty()) {
    // Only our own link: someone may have replaced it meanwhile.
    std::error_code error;
    if (std::filesystem::is_symlink(symlink_, error) &&
        std::filesystem::read_symlink(symlink_, error) == slave_path_) {
      std::filesystem::remove(symlink_, error);
    }
  }
  CloseFd(wake_);
  CloseFd(slave_);
  CloseFd(master_);
}

bool PtyLink::WaitFor(short events, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool watch_master = true;
  for (;;) {
    if (stop_.load()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Round up so a sub-millisecond rest still sleeps instead of spinning.
    const int wait_ms = left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;
    // The event descriptor comes first, so polling one entry instead of two drops the master but
    // still notices a stop.
    pollfd fds[2] = {{wake_, POLLIN, 0}, {master_, events, 0}};
    const int ready = ::poll(fds, watch_master ? 2 : 1, wait_ms);
    if (ready < 0 && errno != EINTR) return false;
    if (stop_.load()) return false;
    // Tested before the hang-up flags, so bytes that can still be read are not given up.
    if (watch_master && (fds[1].revents & events) != 0) return true;
    // A master in trouble would wake poll at once; sit out the time instead of spinning.
    if (watch_master && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) watch_master = false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

std::optional<std::uint8_t> PtyLink::ReceiveByte(std::chrono::milliseconds timeout) {
  if (stop_.load()) return std::nullopt;
  if (buffer_next_ == buffer_end_) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // Reading before waiting means that even a timeout of 0 delivers bytes that have already
      // arrived.
      const ssize_t count = ::read(master_, buffer_, sizeof buffer_);
      if (count > 0) {
        buffer_next_ = 0;
        buffer_end_ = static_cast<std::size_t>(count);
        break;
      }
      if (count < 0 && errno == EINTR) continue;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The cast cuts towards zero, so being late by less than a millisecond counts as 0 and still
      // gets one short wait.
      if (left.count() < 0 || !WaitFor(POLLIN, left)) return std::nullopt;
    }
  }
  return buffer_[buffer_next_++];
}

bool PtyLink::SendByte(std::uint8_t byte) {
  const auto deadline = std::chrono::steady_clock::now() + send_timeout_;
  for (;;) {
    if (stop_.load()) return false;
    const ssize_t count = ::write(master_, &byte, 1);
    if (count == 1) return true;
    if (count < 0 && errno == EINTR) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0 || !WaitFor(POLLOUT, left)) return false;
  }
}

void PtyLink::RequestStop() {
  // The flag goes first: a WaitFor woken by the write must find it set, or it would poll again.
  stop_.store(true);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

void PtyLink::ResetStop() {
  std::uint64_t count = 0;
  // Takes the pending signal off the descriptor; left there, it would wake each later poll at
  // once. With no signal pending the read fails without blocking. Bytes already in buffer_ are
  // kept.
  [[maybe_unused]] const ssize_t drained = ::read(wake_, &count, sizeof count);
  stop_.store(false);
}

}  // namespace vantora::sim
