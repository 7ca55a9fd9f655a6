#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/calc_link.h"

namespace vantora::sim::test {

// The PC's end of a pseudo-terminal, opened raw the way a serial program would.
class PtyClient {
 public:
  // make_raw false leaves the line settings as the calculator side made them.
  explicit PtyClient(const std::string& path, bool make_raw = true) { Open(path, make_raw); }
  ~PtyClient() { Close(); }
  PtyClient(const PtyClient&) = delete;
  PtyClient& operator=(const PtyClient&) = delete;

  void Open(const std::string& path, bool make_raw = true) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0 || !make_raw) return;
    termios settings{};
    ::tcgetattr(fd_, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd_, TCSANOW, &settings);
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  bool Write(const Bytes& bytes) {
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // Reads until count bytes came or no byte came for quiet; a hang guard, not a timing check.
  Bytes Read(std::size_t count, std::chrono::milliseconds quiet = std::chrono::milliseconds(2000)) {
    Bytes out;
    while (out.size() < count) {
      pollfd fds{fd_, POLLIN, 0};
      if (::poll(&fds, 1, static_cast<int>(quiet.count())) <= 0) break;
      std::uint8_t buffer[512];
      const std::size_t want = std::min(sizeof buffer, count - out.size());
      const ssize_t got = ::read(fd_, buffer, want);
      if (got <= 0) break;
      out.insert(out.end(), buffer, buffer + got);
    }
    return out;
  }

  // One packet of the calculator: 4 bytes, and for VAR and DATA their data and checksum.
  Bytes ReadCalcPacket() {
    Bytes packet = Read(4);
    if (packet.size() == 4 && (packet[1] == 0x06 || packet[1] == 0x15)) {
      const std::size_t length = static_cast<std::size_t>(packet[2] | packet[3] << 8);
      const Bytes rest = Read(length + 2);
      packet.insert(packet.end(), rest.begin(), rest.end());
    }
    return packet;
  }

  // Everything that arrives until the line stays quiet for the given time.
  Bytes ReadUntilQuiet(std::chrono::milliseconds quiet, std::size_t limit = 1 << 20) {
    return Read(limit, quiet);
  }

 private:
  int fd_ = -1;
};

}  // namespace vantora::sim::test
