#pragma once

#include <memory>
#include <string>

#include "link/byte_cable.h"

namespace vantora {

// TI's USB cable on libusb: the calculator's bytes pass through it unchanged, as on the grey
// serial cable. While open, one read is always waiting on the cable, so what the calculator
// sends is kept until it is read, as a serial driver keeps it.
class TSilverLink final : public ByteCable {
 public:
  TSilverLink();
  ~TSilverLink() override;
  TSilverLink(const TSilverLink&) = delete;
  TSilverLink& operator=(const TSilverLink&) = delete;

  // The "USB cable" setting (see ParseUsbCableChoice); taken at the next Open.
  void SetChoice(std::string choice) { choice_ = std::move(choice); }
  const std::string& Choice() const { return choice_; }

  // Finds the cable, resets it, claims it and clears both of its endpoints.
  bool Open() override;
  // Also forgets why an Open failed.
  bool Close() override;
  bool IsOpen() const override;
  // Sends in pieces of a few USB packets, so the watch sees the bytes go.
  void SendData(const std::uint8_t* data, std::size_t count, const TWriteWatch& watch = {}) override;
  int ReadByte() override;
  int WaitingBytes() override;
  bool WaitForInput(int timeout_ms) override;
  bool Lost() const override;
  void PurgeInput() override;
  // A send ends only when its bytes have left: nothing is ever queued.
  void PurgeOutput() override {}
  // The open cable's bus and address, else the choice.
  std::string DevicePath() const override;
  const std::string& LastOpenError() const override { return last_open_error_; }

 private:
  struct Usb;
  // Shared so that a send keeps it alive when its watch closes the cable (a window's pump).
  std::shared_ptr<Usb> usb_;
  std::string choice_;
  std::string last_open_error_;
};

}  // namespace vantora
