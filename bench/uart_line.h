#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "link/serial_port.h"
#include "link/tti92.h"
#include "sim/pty_link.h"
#include "sim/virtual_ti92.h"

namespace vantora::bench {

// A serial line of a given speed between the PC's port and the virtual TI-92 on a
// pseudo-terminal, for measuring sends at line speed.
//
// A pseudo-terminal moves bytes at memory speed and its drain returns at once. With a
// calculator that merely reads slowly, the PC's writes pile up in the terminal's buffers
// while it believes them sent, and its two-second wait for the ACK of a large DATA packet
// runs out. So the line keeps the wire's clock: each byte the PC writes ends ten bit times
// after the previous one (or after the write, when the line was idle), and the calculator
// gets it no earlier than that. The PC's drain returns, as a UART's does, once the last byte
// written has left on the wire, and not before the calculator holds every earlier one: it
// is at most the byte in its receive register behind, never a backlog in the buffers.
// Returning on the clock rather than on the calculator's read keeps the simulating thread's
// own wake-up delay out of the PC's timing. A calculator that stops reading holds the drain
// no longer than a second past the clock; a real line would have sent the bytes anyway.
//
// The PC's side is reached through the process's write and tcdrain (see Installed), which
// TSerialPort::SendData calls for every byte; uart_line.cpp puts them there, so a program
// using this line links it.
class UartLine final : public sim::CalcLink {
 public:
  using Clock = std::chrono::steady_clock;
  using WriteFunction = ssize_t (*)(int, const void*, std::size_t);

  // baud > 0.
  UartLine(sim::PtyLink& pty, int baud)
      : pty_(pty), byte_time_(std::chrono::nanoseconds(10'000'000'000LL / std::max(baud, 1))) {
    struct stat info {};
    if (::stat(pty.SlavePath().c_str(), &info) != 0) throw sim::SimError("cannot stat " + pty.SlavePath());
    device_ = info.st_rdev;
  }

  // The line the process's write and tcdrain act on, if any.
  static std::atomic<UartLine*>& Installed() {
    static std::atomic<UartLine*> line{nullptr};
    return line;
  }

  // Whether fd is the PC's end of this line, however often the port was reopened.
  bool IsPcSide(int fd) const {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device_;
  }

  // The PC writes: the bytes go on the wire behind whatever is still on it. The lock spans
  // the write so the calculator never sees a byte whose time is not set yet.
  ssize_t Write(int fd, const void* data, std::size_t count, WriteFunction real_write) {
    std::lock_guard lock(mutex_);
    const ssize_t written = real_write(fd, data, count);
    for (ssize_t i = 0; i < written; ++i) {
      wire_free_ = std::max(Clock::now(), wire_free_) + byte_time_;
      arrivals_.push_back(wire_free_);
    }
    if (written > 0) written_ += static_cast<std::uint64_t>(written);
    return written;
  }

  // The PC's drain.
  void Drain() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = written_;
    const Clock::time_point sent = wire_free_;
    stopped_.wait_until(lock, sent, [this] { return stop_; });
    taken_changed_.wait_until(lock, sent + kLateReader, [&] { return taken_ + 1 >= target || stop_; });
  }

  // The calculator's side: the next byte no earlier than its last bit is on the wire.
  std::optional<std::uint8_t> ReceiveByte(std::chrono::milliseconds timeout) override {
    const std::optional<std::uint8_t> byte = pty_.ReceiveByte(timeout);
    if (!byte) return byte;
    std::unique_lock lock(mutex_);
    if (!arrivals_.empty()) {
      const Clock::time_point arrival = arrivals_.front();
      arrivals_.pop_front();
      stopped_.wait_until(lock, arrival, [this] { return stop_; });
    }
    ++taken_;
    taken_changed_.notify_all();
    return byte;
  }

  // The calculator's replies go out as it paces them.
  bool SendByte(std::uint8_t byte) override { return pty_.SendByte(byte); }

  void RequestStop() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    taken_changed_.notify_all();
    pty_.RequestStop();
  }

  void ResetStop() override {
    pty_.ResetStop();
    std::lock_guard lock(mutex_);
    stop_ = false;
  }

 private:
  static constexpr auto kLateReader = std::chrono::seconds(1);

  sim::PtyLink& pty_;
  const std::chrono::nanoseconds byte_time_;
  dev_t device_ = 0;

  std::mutex mutex_;
  std::condition_variable stopped_;
  std::condition_variable taken_changed_;
  Clock::time_point wire_free_{};
  std::deque<Clock::time_point> arrivals_;  // when each byte still in the pty has fully arrived
  std::uint64_t written_ = 0;
  std::uint64_t taken_ = 0;
  bool stop_ = false;
};

// The virtual TI-92 behind a serial line of the given speed, its replies paced at the same
// speed, and a link set up the way the programs set theirs up. The line is the process's
// installed one while this lives.
class UartCable {
 public:
  UartCable(HostServices& host, int baud) : line_(pty_, baud), link_(host) {
    calculator_.SetBaud(baud);
    server_.emplace(line_, calculator_);
    link_.TimeOut = 2000;
    link_.SerialPort = &serial_;
    serial_.SetDevice(pty_.SlavePath());
    link_.Cabletype = kCableSerial;
    link_.OpenPort();
    UartLine::Installed().store(&line_);
  }
  ~UartCable() {
    link_.ClosePort();
    UartLine::Installed().store(nullptr);
    server_.reset();
  }
  UartCable(const UartCable&) = delete;
  UartCable& operator=(const UartCable&) = delete;

  TTI92& link() { return link_; }
  sim::VirtualTi92& calculator() { return calculator_; }

 private:
  sim::PtyLink pty_;
  UartLine line_;
  sim::VirtualTi92 calculator_;
  std::optional<sim::SimCalculator> server_;
  TSerialPort serial_;
  TTI92 link_;
};

}  // namespace vantora::bench
