/*
 * Repeats write(2) from where the last call stopped: 10 bytes taken as 4 and 6 need two calls, and
 * size 0 needs none.
 */
#include "support/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace vantora::test {

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace vantora::test
