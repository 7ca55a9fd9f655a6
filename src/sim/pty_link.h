#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "sim/calc_link.h"

namespace vantora::sim {

// Serial side: owns a pseudo-terminal; the product opens SlavePath() as its serial device.
class PtyLink final : public CalcLink {
 public:
  // Pseudo-terminal in raw mode. Throws SimError when none can be made.
  PtyLink();
  // Also makes symlink -> slave, replacing a stale symlink whose target is gone; any
  // other existing file is a SimError and is left alone. The destructor removes the
  // symlink if it still points to this slave.
  explicit PtyLink(const std::filesystem::path& symlink);
  ~PtyLink() override;
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  const std::string& SlavePath() const { return slave_path_; }
  const std::filesystem::path& SymlinkPath() const { return symlink_; }

  std::optional<std::uint8_t> ReceiveByte(std::chrono::milliseconds timeout) override;
  bool SendByte(std::uint8_t byte) override;
  void RequestStop() override;
  void ResetStop() override;

  // How long SendByte waits for room when the PC leaves the line's buffer full.
  void SetSendTimeout(std::chrono::milliseconds timeout) { send_timeout_ = timeout; }

 private:
  // Waits for events on the master or the stop signal; false on timeout or stop.
  bool WaitFor(short events, std::chrono::milliseconds timeout);

  int master_ = -1;
  // Held open so the master never sees a hang-up while the product closes and
  // reopens the port, and so the line settings survive between opens.
  int slave_ = -1;
  int wake_ = -1;
  std::string slave_path_;
  std::filesystem::path symlink_;
  std::atomic<bool> stop_{false};
  std::chrono::milliseconds send_timeout_{2000};
  std::uint8_t buffer_[256] = {};
  std::size_t buffer_next_ = 0;
  std::size_t buffer_end_ = 0;
};

}  // namespace vantora::sim
