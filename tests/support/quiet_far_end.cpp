/*
 * Opens the master side of a pseudo-terminal pair for a test, which moves raw bytes through it
 * while the slave's path goes to the code under test.
 */
#include "support/quiet_far_end.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/write_all.h"

namespace vantora::test {

QuietFarEnd::QuietFarEnd() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) throw std::runtime_error(std::string("posix_openpt: ") + std::strerror(errno));
  std::array<char, 128> name{};
  // The destructor does not run for a constructor that throws, so the master has to be closed
  // here.
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name.data(), name.size()) != 0) {
    ::close(master_);
    throw std::runtime_error("cannot set up the pseudo-terminal");
  }
  slave_path_ = name.data();
}

QuietFarEnd::~QuietFarEnd() { ::close(master_); }

std::vector<std::uint8_t> QuietFarEnd::Read(std::size_t count, int quiet_ms) {
  std::vector<std::uint8_t> got;
  while (got.size() < count) {
    pollfd waiter{master_, POLLIN, 0};
    if (poll(&waiter, 1, quiet_ms) <= 0) break;
    std::array<std::uint8_t, 4096> buffer{};
    // Capped at what is still missing, so later bytes stay in the line: for a count of 5000 a full
    // first read takes 4096, the next at most 904.
    const ssize_t n = ::read(master_, buffer.data(), std::min(buffer.size(), count - got.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.insert(got.end(), buffer.begin(), buffer.begin() + n);
  }
  return got;
}

bool QuietFarEnd::Write(const std::vector<std::uint8_t>& bytes) { return WriteAll(master_, bytes); }

}  // namespace vantora::test
