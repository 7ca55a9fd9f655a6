#pragma once

#include <condition_variable>
#include <cstdint>
#include <utility>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/calc_link.h"

using UMockdevTestbed = struct _UMockdevTestbed;
using UMockdevIoctlBase = struct _UMockdevIoctlBase;
using UMockdevIoctlClient = struct _UMockdevIoctlClient;

namespace vantora::test {

// The USB devices libusb sees in this process: a umockdev testbed. Needs the process to run
// under umockdev's preload (the tests' main sees to it).
class UsbTestbed {
 public:
  UsbTestbed();
  ~UsbTestbed();
  UsbTestbed(const UsbTestbed&) = delete;
  UsbTestbed& operator=(const UsbTestbed&) = delete;

  UMockdevTestbed* get() const { return testbed_; }
  std::string RootDir() const;

 private:
  UMockdevTestbed* testbed_;
};

// A virtual TI-GRAPH LINK USB cable: a USB device (0451:e001, bulk endpoints 0x02 out and 0x81
// in of 32 bytes) in the testbed, played to the real libusb code path through usbfs ioctls.
// Its other end is the calculator's CalcLink: bytes pass through unchanged.
class SimSilverLink final : public sim::CalcLink {
 public:
  // The device at bus and address; a serial number is reported when not empty.
  SimSilverLink(UsbTestbed& testbed, int bus, int address, std::string serial_number = "");
  ~SimSilverLink() override;
  SimSilverLink(const SimSilverLink&) = delete;
  SimSilverLink& operator=(const SimSilverLink&) = delete;

  // "bus:address", as the "USB cable" setting names this cable.
  std::string Choice() const;

  std::optional<std::uint8_t> ReceiveByte(std::chrono::milliseconds timeout) override;
  bool SendByte(std::uint8_t byte) override;
  void RequestStop() override;
  void ResetStop() override;

  // How many bytes the cable holds for the calculator; beyond that a send from the PC waits until
  // the calculator has taken enough, as a real cable holds the PC back. Unlimited by default.
  void SetCableBuffer(std::size_t bytes);

  // Gone from the bus: reads waiting on it end as on an unplugged device, and every later
  // request fails with "no such device".
  void Unplug();
  // Device resets and cleared endpoints asked for so far, and reads given up by the PC.
  int Resets() const;
  std::vector<unsigned> ClearedEndpoints() const;
  int Discarded() const;
  // Whether a program has the cable's interface claimed now.
  bool Claimed() const;

 private:
  struct Urb {
    std::uint64_t address = 0;  // in the client's memory
    int length = 0;
    int status = 0;
    int actual = 0;
    // Its status, length and data are written when it is reaped (a read, or a cancelled one).
    bool fill_at_reap = false;
    std::vector<std::uint8_t> data;
  };

  static int HandleIoctl(UMockdevIoctlBase* base, UMockdevIoctlClient* client, void* self);
  bool Handle(UMockdevIoctlClient* client);
  bool Submit(UMockdevIoctlClient* client);
  bool Reap(UMockdevIoctlClient* client);
  bool Discard(UMockdevIoctlClient* client);
  std::vector<std::uint8_t> ControlReply(const std::uint8_t* setup) const;
  // Keeps the node pollable exactly while a request can be reaped (libusb waits on it).
  void UpdateSignal();

  UsbTestbed& testbed_;
  int bus_;
  int address_;
  std::string serial_number_;
  std::string node_;
  int signal_fd_ = -1;
  bool signalled_ = false;
  UMockdevIoctlBase* handler_ = nullptr;

  mutable std::mutex mutex_;
  std::condition_variable to_calc_ready_;
  std::deque<std::uint8_t> to_calc_;
  std::deque<std::uint8_t> to_pc_;
  std::deque<Urb> done_;
  std::deque<Urb> reads_;
  // Sends waiting for room: each with the count of bytes the calculator must have taken first.
  std::deque<std::pair<Urb, std::uint64_t>> writes_;
  std::size_t cable_buffer_ = SIZE_MAX;
  std::uint64_t taken_ = 0;
  std::uint64_t appended_ = 0;
  bool stop_ = false;
  bool unplugged_ = false;
  bool claimed_ = false;
  int resets_ = 0;
  int discarded_ = 0;
  std::vector<unsigned> cleared_;
};

}  // namespace vantora::test
