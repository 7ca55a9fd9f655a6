#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/calc_link.h"

namespace vantora::sim {

// The calculator's side of a byte terminal: it echoes every byte it gets, or, while the
// calculator program "romdump1" runs, streams the bytes of its ROM as fast as a
// 9600-baud line carries them (960 bytes a second) and ignores what comes in.
// Serves on its own thread; the destructor stops and joins it.
class TerminalCalculator {
 public:
  static constexpr int kRomdumpBytesPerSecond = 960;

  explicit TerminalCalculator(CalcLink& link);
  ~TerminalCalculator();
  TerminalCalculator(const TerminalCalculator&) = delete;
  TerminalCalculator& operator=(const TerminalCalculator&) = delete;

  void SetEcho(bool on);
  // "romdump1" started on the calculator.
  void StartRomdump();
  // ESC pressed on the calculator: returns once no further byte of the stream will be sent.
  void StopRomdump();
  bool RomdumpRunning() const;
  // A program on the calculator sends these bytes (after what it was sending already).
  void SendBytes(std::vector<std::uint8_t> bytes);
  std::uint64_t RomdumpBytesSent() const;
  // Every byte handed to the line: echoes, SendBytes and the stream.
  std::uint64_t BytesSent() const;

  // Every byte taken from the PC, in order.
  std::vector<std::uint8_t> Received() const;
  bool WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;

  // The byte the stream sends at position `index`: a made-up ROM image.
  static std::uint8_t RomByte(std::uint64_t index);

 private:
  void Serve(std::stop_token stop);
  // One byte to the PC outside the stream, counted when the line took it.
  void Send(std::uint8_t byte);
  void Stream(std::stop_token stop);

  CalcLink& link_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool echo_ = true;
  bool romdump_ = false;    // wanted
  bool streaming_ = false;  // the serving thread is in the stream
  std::uint64_t sent_ = 0;        // of the stream
  std::uint64_t sent_total_ = 0;
  std::vector<std::uint8_t> received_;
  std::vector<std::uint8_t> outgoing_;
  std::jthread thread_;
};

}  // namespace vantora::sim
