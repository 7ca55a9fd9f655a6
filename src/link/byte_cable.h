#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vantora {

// A cable that carries whole bytes (the grey serial cable, the USB cable): no reader thread;
// the caller polls and keeps its own time.
class ByteCable {
 public:
  // Watches a write under way, told how many of its bytes have left so far. It may raise to
  // stop the write; what has not left yet is then discarded.
  using TWriteWatch = std::function<void(std::size_t sent)>;
  // Longest a cable waits between two calls of a write's watch.
  static constexpr int kWriteSliceMs = 10;

  virtual ~ByteCable() = default;

  // Closes first, then opens; false with LastOpenError() set when it cannot.
  virtual bool Open() = 0;
  // True when something open was closed cleanly.
  virtual bool Close() = 0;
  virtual bool IsOpen() const = 0;
  // Returns once the bytes have left (or the cable is lost: see Lost()); the watch is called
  // at least every kWriteSliceMs meanwhile.
  virtual void SendData(const std::uint8_t* data, std::size_t count, const TWriteWatch& watch = {}) = 0;
  // One waiting byte as 0..255, or -1 at once when none waits (or the cable is closed).
  virtual int ReadByte() = 0;
  // Number of received bytes waiting to be read; 0 when closed.
  virtual int WaitingBytes() = 0;
  // Blocks until a byte waits or the time is up (at most timeout_ms); true when one waits.
  // A lost cable ends it at once.
  virtual bool WaitForInput(int timeout_ms) = 0;
  // True once the device is gone (unplugged): nothing comes from it until it is opened anew.
  virtual bool Lost() const = 0;
  // Discards what was received and not read yet.
  virtual void PurgeInput() = 0;
  virtual void PurgeOutput() = 0;
  // What the cable opens, for messages.
  virtual std::string DevicePath() const = 0;
  // Why the last Open failed, lines split by carriage returns; empty after success.
  virtual const std::string& LastOpenError() const = 0;
};

}  // namespace vantora
