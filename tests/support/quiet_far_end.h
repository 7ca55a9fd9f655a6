#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantora::test {

// The far end of a serial line that reads only when told to: a pseudo-terminal whose master
// the test holds, so the PC's writes stay in the line until it reads them.
class QuietFarEnd {
 public:
  QuietFarEnd();
  ~QuietFarEnd();
  QuietFarEnd(const QuietFarEnd&) = delete;
  QuietFarEnd& operator=(const QuietFarEnd&) = delete;

  // The device the PC's serial port opens.
  const std::string& DevicePath() const { return slave_path_; }
  // Reads until `count` bytes have come or nothing more arrives for `quiet_ms`.
  std::vector<std::uint8_t> Read(std::size_t count, int quiet_ms);
  // Sends bytes to the PC; false when the line did not take them all.
  bool Write(const std::vector<std::uint8_t>& bytes);

 private:
  int master_ = -1;
  std::string slave_path_;
};

}  // namespace vantora::test
