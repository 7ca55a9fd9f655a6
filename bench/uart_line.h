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
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "link/serial_port.h"
#include "link/tti92.h"
#include "sim/pty_link.h"
#include "sim/virtual_ti92.h"

namespace vantora::bench {

// How the PC's serial port and its driver behave around the wire. Real drivers are slower
// than the ideal one: the difference decides how much of the line a sender can use.
struct LineModel {
  std::string_view text;  // for the table's line column; empty for the ideal driver
  std::string_view key;   // for benchmark names
  // While the last byte written is on the wire, the PC's drain sleeps in whole ticks of
  // this length; zero returns the moment the byte has left.
  std::chrono::microseconds drain_tick{0};
  // A write's bytes start on the wire no earlier than this after the call.
  std::chrono::microseconds write_delay{0};
  // The calculator's bytes reach the PC in batches: once this many are held, or once the
  // first held one has waited hold_time. Zero: each byte as it arrives.
  std::size_t hold_count = 0;
  std::chrono::microseconds hold_time{0};

  // A UART whose driver returns from the drain the moment the last bit is out. No real
  // driver does; it leaves only the PC's own gaps between bytes.
  static constexpr LineModel Ideal() { return {}; }
  // A 16550 under the Linux serial core at HZ=250: the drain looks at the transmitter once
  // a tick, so it returns up to 4 ms after the last bit.
  static constexpr LineModel Ticks4ms() {
    return {.text = "4 ms ticks", .key = "4ms", .drain_tick = std::chrono::milliseconds(4)};
  }
  // The same at HZ=1000.
  static constexpr LineModel Ticks1ms() {
    return {.text = "1 ms ticks", .key = "1ms", .drain_tick = std::chrono::milliseconds(1)};
  }
  // An FTDI-style USB-serial adapter on a 250 Hz kernel. Each write reaches the adapter
  // in a USB transfer, so its bytes start on the wire 1 ms after the call at the earliest;
  // the drain waits in 4 ms ticks; the adapter holds what the calculator sends until 62
  // bytes fill a USB packet or its 16 ms latency timer runs out.
  static constexpr LineModel UsbAdapter() {
    return {.text = "USB adapter",
            .key = "usb",
            .drain_tick = std::chrono::milliseconds(4),
            .write_delay = std::chrono::milliseconds(1),
            .hold_count = 62,
            .hold_time = std::chrono::milliseconds(16)};
  }
};

// A serial line of a given speed between the PC's port and the virtual TI-92 on a
// pseudo-terminal, for measuring sends at line speed.
//
// A pseudo-terminal moves bytes at memory speed and its drain returns at once. With a
// calculator that merely reads slowly, the PC's writes pile up in the terminal's buffers
// while it believes them sent, and its two-second wait for the ACK of a large DATA packet
// runs out. So the line keeps the wire's clock: each byte the PC writes ends ten bit times
// after the previous one (or after the write, when the line was idle), and the calculator
// gets it no earlier than that. The PC's drain returns, as a UART's does, once the last byte
// written has left on the wire (see LineModel for when the driver notices), and not before
// the calculator holds every earlier one: it is at most the byte in its receive register
// behind, never a backlog in the buffers. Returning on the clock rather than on the
// calculator's read keeps the simulating thread's own wake-up delay out of the PC's timing.
// A calculator that stops reading holds the drain no longer than a second past the clock; a
// real line would have sent the bytes anyway.
//
// A pseudo-terminal reports nothing queued for output, so the line answers TIOCOUTQ on the
// PC's side itself, as a 16550's driver counts: the bytes not yet handed to the 16-byte
// transmit FIFO.
//
// The PC's side is reached through the process's write, tcdrain and ioctl (see Installed);
// uart_line.cpp puts them there, so a program using this line links it.
class UartLine final : public sim::CalcLink {
 public:
  using Clock = std::chrono::steady_clock;
  using WriteFunction = ssize_t (*)(int, const void*, std::size_t);

  // baud > 0.
  UartLine(sim::PtyLink& pty, int baud, LineModel model = LineModel::Ideal())
      : pty_(pty), byte_time_(std::chrono::nanoseconds(10'000'000'000LL / std::max(baud, 1))), model_(model) {
    struct stat info {};
    if (::stat(pty.SlavePath().c_str(), &info) != 0) throw sim::SimError("cannot stat " + pty.SlavePath());
    device_ = info.st_rdev;
    if (model_.hold_count > 0) flusher_ = std::thread([this] { HandOver(); });
  }
  ~UartLine() override {
    if (!flusher_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    held_changed_.notify_all();
    pty_.RequestStop();
    flusher_.join();
  }
  UartLine(const UartLine&) = delete;
  UartLine& operator=(const UartLine&) = delete;

  // The line the process's write, tcdrain and ioctl act on, if any.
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
    const Clock::time_point called = Clock::now();
    const ssize_t written = real_write(fd, data, count);
    if (written > 0 && model_.write_delay.count() > 0) wire_free_ = std::max(called + model_.write_delay, wire_free_);
    for (ssize_t i = 0; i < written; ++i) {
      wire_free_ = std::max(Clock::now(), wire_free_) + byte_time_;
      arrivals_.push_back(wire_free_);
      on_wire_.push_back(wire_free_);
    }
    if (written > 0) written_ += static_cast<std::uint64_t>(written);
    return written;
  }

  // The PC's drain.
  void Drain() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = written_;
    const Clock::time_point sent = wire_free_;
    if (model_.drain_tick.count() > 0) {
      while (Clock::now() < sent && !stop_) stopped_.wait_for(lock, model_.drain_tick, [this] { return stop_; });
    } else {
      stopped_.wait_until(lock, sent, [this] { return stop_; });
    }
    taken_changed_.wait_until(lock, sent + kLateReader, [&] { return taken_ + 1 >= target || stop_; });
  }

  // TIOCOUTQ on the PC's side: the bytes written that are neither out nor in the FIFO.
  int QueuedForOutput() {
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    while (!on_wire_.empty() && on_wire_.front() <= now) on_wire_.pop_front();
    const Clock::time_point fifo_end = now + kFifoBytes * byte_time_;
    return static_cast<int>(on_wire_.end() - std::upper_bound(on_wire_.begin(), on_wire_.end(), fifo_end));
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

  // The calculator's replies go out as it paces them, through the adapter's hold if any.
  bool SendByte(std::uint8_t byte) override {
    if (model_.hold_count == 0) return pty_.SendByte(byte);
    {
      std::lock_guard lock(mutex_);
      if (stop_) return false;
      held_.emplace_back(byte, Clock::now());
    }
    held_changed_.notify_all();
    return true;
  }

  void RequestStop() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      // Nothing reaches the PC after a stop, as with the pseudo-terminal's own sends.
      held_.clear();
    }
    stopped_.notify_all();
    taken_changed_.notify_all();
    held_changed_.notify_all();
    pty_.RequestStop();
  }

  void ResetStop() override {
    pty_.ResetStop();
    {
      std::lock_guard lock(mutex_);
      stop_ = false;
    }
    held_changed_.notify_all();
  }

 private:
  static constexpr auto kLateReader = std::chrono::seconds(1);
  static constexpr int kFifoBytes = 16;

  // The adapter's side towards the PC: hands the held bytes over in order, a full packet
  // at once or whatever is held when the first of it has waited out the latency timer.
  void HandOver() {
    std::vector<std::uint8_t> packet;
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (stop_ || held_.empty()) {
        held_changed_.wait(lock, [this] { return quit_ || (!stop_ && !held_.empty()); });
        continue;
      }
      const Clock::time_point due = held_.front().second + model_.hold_time;
      if (held_.size() < model_.hold_count && Clock::now() < due) {
        held_changed_.wait_until(lock, due, [this] { return quit_ || stop_ || held_.size() >= model_.hold_count; });
        continue;
      }
      const std::size_t count = std::min(held_.size(), model_.hold_count);
      packet.clear();
      for (std::size_t i = 0; i < count; ++i) packet.push_back(held_[i].first);
      held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count));
      lock.unlock();
      // A PC that leaves its input full only delays the packet; a stop drops it.
      bool dropped = false;
      for (std::size_t i = 0; i < packet.size() && !dropped;) {
        if (pty_.SendByte(packet[i])) {
          ++i;
          continue;
        }
        lock.lock();
        dropped = stop_ || quit_;
        lock.unlock();
      }
      lock.lock();
    }
  }

  sim::PtyLink& pty_;
  const std::chrono::nanoseconds byte_time_;
  const LineModel model_;
  dev_t device_ = 0;

  std::mutex mutex_;
  std::condition_variable stopped_;
  std::condition_variable taken_changed_;
  std::condition_variable held_changed_;
  Clock::time_point wire_free_{};
  std::deque<Clock::time_point> arrivals_;  // when each byte still in the pty has fully arrived
  std::deque<Clock::time_point> on_wire_;   // when each byte not yet out leaves the wire
  std::uint64_t written_ = 0;
  std::uint64_t taken_ = 0;
  std::deque<std::pair<std::uint8_t, Clock::time_point>> held_;  // in the adapter, with when each came
  bool stop_ = false;
  bool quit_ = false;
  std::thread flusher_;  // hands the adapter's held bytes to the PC
};

// The virtual calculator (a TI-92 unless another model is played) behind a serial line of the given speed and model, its replies paced at
// the same speed, and a link set up the way the programs set theirs up. The line is the process's
// installed one while this lives.
class UartCable {
 public:
  UartCable(HostServices& host, int baud, LineModel model = LineModel::Ideal(),
            sim::CalcModel played = sim::CalcModel::Ti92)
      : line_(pty_, baud, model), calculator_(played), link_(host) {
    calculator_.SetBaud(baud);
    server_.emplace(line_, calculator_);
    link_.TimeOut = 2000;
    link_.SerialPort = &serial_;
    serial_.SetDevice(pty_.SlavePath());
    link_.Cabletype = CableType::Serial;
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
