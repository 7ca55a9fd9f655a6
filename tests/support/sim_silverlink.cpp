/*
 * Plays a USB cable to libusb without hardware: umockdev shows a made-up device and passes the
 * ioctls on its node to HandleIoctl. Submitted requests (URBs) wait in writes_ or reads_ or go
 * straight to done_, and Reap hands them back. On the calculator's side, ReceiveByte takes bytes
 * from to_calc_ and SendByte adds them to to_pc_. Both sides share this state under mutex_, and
 * UpdateSignal turns it into the readiness that libusb polls for. The UsbTestbed must outlive the
 * cable, whose destructor still uses it.
 */
#include "support/sim_silverlink.h"

#include "support/umockdev_preload.h"

#include <fcntl.h>
#include <linux/types.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vantora::test {

namespace {

// Bit 7 of an endpoint address marks the direction towards the PC: kOut is endpoint 2 outwards,
// kIn endpoint 1 inwards.
constexpr std::uint8_t kOut = 0x02;
constexpr std::uint8_t kIn = 0x81;
// Named by the device descriptor and answered by ControlReply, so both have to use the same index.
constexpr std::uint8_t kSerialIndex = 3;
constexpr std::size_t kPage = 4096;

struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFree>;

struct DataUnref {
  void operator()(UMockdevIoctlData* data) const { umockdev_ioctl_data_unref(data); }
};
using Data = std::unique_ptr<UMockdevIoctlData, DataUnref>;

// The client's memory `length` bytes at the pointer stored at `offset` of `data`.
Data Resolve(UMockdevIoctlData* data, std::size_t offset, std::size_t length) {
  // The result is umockdev's local copy; changes to it reach the client when the ioctl is
  // completed, so callers write first and complete last.
  GError* error = nullptr;
  Data resolved(umockdev_ioctl_data_resolve(data, offset, length, &error));
  if (error != nullptr) {
    const std::string text = error->message;
    g_error_free(error);
    throw std::runtime_error("umockdev: " + text);
  }
  return resolved;
}

// Device nodes under /dev/bus/usb have at least three digits: bus 1, address 2 is 001/002.
std::string Decimal3(int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", number);
  return text;
}

}  // namespace

UsbTestbed::UsbTestbed() {
  // Without the preload, file and ioctl calls would reach the real system instead of the test bed.
  if (!UmockdevPreloaded()) {
    throw std::runtime_error("The USB tests need umockdev's preload (run them through umockdev-wrapper).");
  }
  testbed_ = umockdev_testbed_new();
}

UsbTestbed::~UsbTestbed() { g_object_unref(testbed_); }

std::string UsbTestbed::RootDir() const { return GText(umockdev_testbed_get_root_dir(testbed_)).get(); }

SimSilverLink::SimSilverLink(UsbTestbed& testbed, int bus, int address, std::string serial_number)
    : testbed_(testbed), bus_(bus), address_(address), serial_number_(std::move(serial_number)) {
  node_ = "/dev/bus/usb/" + Decimal3(bus) + "/" + Decimal3(address);
  const std::string name = std::to_string(bus) + "-" + std::to_string(address);
  // The kernel's numbering, 128 devices to a bus: bus 1, address 2 gives 1, and bus 2, address 3
  // gives 130.
  const std::string minor = std::to_string((bus - 1) * 128 + address - 1);
  // Two lists of name and value pairs, each ended by nullptr: first the sysfs attributes, then the
  // udev properties.
  GText sys(umockdev_testbed_add_device(testbed.get(), "usb", name.c_str(), nullptr,
      "idVendor", "0451", "idProduct", "e001", "busnum", std::to_string(bus).c_str(),
      "devnum", std::to_string(address).c_str(), "speed", "12", "bConfigurationValue", "1",
      "dev", ("189:" + minor).c_str(), nullptr,
      "DEVNAME", node_.c_str(), "DEVTYPE", "usb_device", "BUSNUM", Decimal3(bus).c_str(),
      "DEVNUM", Decimal3(address).c_str(), nullptr));
  // Index 0 in a device descriptor says that there is no such string.
  const std::uint8_t serial_index = serial_number_.empty() ? 0 : kSerialIndex;
  // Device, configuration, interface 0 (vendor class) and its two bulk endpoints of 32 bytes.
  std::array<std::uint8_t, 50> descriptors{
      18, 1, 0x10, 0x01, 0xff, 0, 0, 8, 0x51, 0x04, 0x01, 0xe0, 0x00, 0x01, 0, 0, serial_index, 1,
      9, 2, 32, 0, 1, 1, 0, 0x80, 50,
      9, 4, 0, 0, 2, 0xff, 0, 0, 0,
      7, 5, kIn, 2, 32, 0, 0,
      7, 5, kOut, 2, 32, 0, 0};
  // The 50 bytes are 18 for the device and 32 for the configuration (9 + 9 + 7 + 7). The
  // configuration's total length field holds that 32 and must follow any change to its parts.
  umockdev_testbed_set_attribute_binary(testbed.get(), sys.get(), "descriptors", descriptors.data(),
                                        descriptors.size());
  // The node is a pipe kept full, so that libusb's poll for a finished request waits until
  // one is (a regular file would always be ready and libusb would spin).
  const std::string path = testbed.RootDir() + node_;
  GText folder(g_path_get_dirname(path.c_str()));
  g_mkdir_with_parents(folder.get(), 0755);
  if (mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("mkfifo " + path + ": " + std::strerror(errno));
  // Opened for both directions, a pipe does not wait for a partner. Without O_NONBLOCK the loop
  // below would hang on the full pipe instead of ending.
  signal_fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (signal_fd_ < 0) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
  const std::array<char, kPage> page{};
  while (::write(signal_fd_, page.data(), page.size()) > 0) {
  }
  handler_ = umockdev_ioctl_base_new();
  // The handler keeps this as its argument, so the cable must stay at the same address until the
  // destructor detaches it. Connected before the attach, so the first ioctl already finds it.
  g_signal_connect_data(handler_, "handle-ioctl", reinterpret_cast<GCallback>(&SimSilverLink::HandleIoctl), this,
                        nullptr, GConnectFlags{});
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(testbed.get(), node_.c_str(), handler_, &error)) {
    const std::string text = error->message;
    g_error_free(error);
    throw std::runtime_error("umockdev attach: " + text);
  }
}

SimSilverLink::~SimSilverLink() {
  // Detached first, so that no ioctl arrives for a handler or pipe that is gone.
  umockdev_testbed_detach_ioctl(testbed_.get(), node_.c_str(), nullptr);
  g_object_unref(handler_);
  if (signal_fd_ >= 0) ::close(signal_fd_);
}

std::string SimSilverLink::Choice() const { return std::to_string(bus_) + ":" + std::to_string(address_); }

int SimSilverLink::HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
  // Nothing may be thrown through umockdev's C frames.
  try {
    return static_cast<SimSilverLink*>(self)->Handle(client) ? TRUE : FALSE;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "virtual USB cable: %s\n", error.what());
    // Resolve throws before a request is completed, so this is the client's one answer and not a
    // second.
    umockdev_ioctl_client_complete(client, -1, EIO);
    return TRUE;
  }
}

bool SimSilverLink::Handle(UMockdevIoctlClient* client) {
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  // Held for the whole request: Submit, Discard, Reap and UpdateSignal count on it and take no
  // lock themselves.
  std::unique_lock lock(mutex_);
  // Reaping goes on after an unplug, since libusb must still get its pending requests back; Reap
  // itself reports ENODEV once none are left.
  if (unplugged_ && request != USBDEVFS_REAPURB && request != USBDEVFS_REAPURBNDELAY) {
    umockdev_ioctl_client_complete(client, -1, ENODEV);
    return true;
  }
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      const Data caps = Resolve(arg, 0, sizeof(std::uint32_t));
      // Without the packet size limit libusb can send a long bulk transfer as one request instead
      // of splitting it.
      const std::uint32_t value = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
      std::memcpy(caps->data, &value, sizeof value);
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    }
    case USBDEVFS_RESET:
      ++resets_;
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    case USBDEVFS_CLEAR_HALT: {
      const Data endpoint = Resolve(arg, 0, sizeof(unsigned));
      unsigned value = 0;
      std::memcpy(&value, endpoint->data, sizeof value);
      cleared_.push_back(value);
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM:
      claimed_ = true;
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    case USBDEVFS_RELEASEINTERFACE:
      claimed_ = false;
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
      umockdev_ioctl_client_complete(client, 0, 0);
      return true;
    case USBDEVFS_SUBMITURB:
      return Submit(client);
    case USBDEVFS_DISCARDURB:
      return Discard(client);
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
      return Reap(client);
    default:
      // No kernel driver to detach, and nothing else is asked of a real cable.
      umockdev_ioctl_client_complete(client, -1, ENOTTY);
      return true;
  }
}

bool SimSilverLink::Submit(UMockdevIoctlClient* client) {
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  Urb urb;
  // The request's own address goes back to libusb when it is reaped.
  std::memcpy(&urb.address, arg->data, sizeof urb.address);
  // Must follow the copy of the address: resolving replaces the pointer in arg with one to the
  // local copy.
  const Data request = Resolve(arg, 0, sizeof(usbdevfs_urb));
  auto* header = reinterpret_cast<usbdevfs_urb*>(request->data);
  urb.length = header->buffer_length;
  const Data buffer = Resolve(request.get(), offsetof(usbdevfs_urb, buffer), static_cast<std::size_t>(urb.length));
  if (header->endpoint == kOut) {
    to_calc_.insert(to_calc_.end(), buffer->data, buffer->data + urb.length);
    appended_ += static_cast<std::uint64_t>(urb.length);
    urb.actual = urb.length;
    header->actual_length = urb.length;
    header->status = 0;
    // The calculator can take the bytes at once, but the write is done only when what is left fits
    // the cable's buffer. With a buffer of 32 and nothing taken, a write of 20 finishes now; a
    // second makes 40 and waits until 40 - 32 = 8 bytes are taken. The subtraction cannot go below
    // zero, as appended_ is at least the queue's size.
    if (to_calc_.size() <= cable_buffer_) {
      done_.push_back(urb);
    } else {
      writes_.emplace_back(urb, appended_ - cable_buffer_);
    }
    to_calc_ready_.notify_all();
  } else if (header->endpoint == kIn) {
    // Queued even when bytes are waiting; Reap pairs the two.
    reads_.push_back(urb);
  } else if (header->endpoint == 0 && urb.length >= 8) {
    const std::vector<std::uint8_t> reply = ControlReply(buffer->data);
    // A control buffer starts with the 8 setup bytes and the reply goes behind them, cut to the
    // room left: a 12-byte reply to a request for 2 gives 2.
    const std::size_t room = static_cast<std::size_t>(urb.length - 8);
    urb.actual = static_cast<int>(std::min(reply.size(), room));
    std::memcpy(buffer->data + 8, reply.data(), static_cast<std::size_t>(urb.actual));
    urb.status = reply.empty() ? -EPIPE : 0;  // a stall, as a device answers an unknown request
    header->actual_length = urb.actual;
    header->status = urb.status;
    done_.push_back(urb);
  } else {
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    return true;
  }
  // Signalled before the answer, so a look right after the submit already sees it done.
  UpdateSignal();
  umockdev_ioctl_client_complete(client, 0, 0);
  return true;
}

std::vector<std::uint8_t> SimSilverLink::ControlReply(const std::uint8_t* setup) const {
  const std::uint8_t request = setup[1];
  // Low byte first: the high byte is the descriptor type and the low byte its index, so 0x0303
  // asks for string 3.
  const unsigned value = setup[2] | (unsigned{setup[3]} << 8);
  // Only string descriptors are asked for: the languages, then the serial number.
  if (request != 6 || (value >> 8) != 3) return {};
  const unsigned index = value & 0xFF;
  if (index == 0) return {4, 3, 0x09, 0x04};
  if (index != kSerialIndex || serial_number_.empty()) return {};
  // Each character takes two bytes with a zero high byte, which suits ASCII. The length must fit
  // one byte, so 126 characters (254) are the most.
  std::vector<std::uint8_t> reply{static_cast<std::uint8_t>(2 + 2 * serial_number_.size()), 3};
  for (const char c : serial_number_) {
    reply.push_back(static_cast<std::uint8_t>(c));
    reply.push_back(0);
  }
  return reply;
}

bool SimSilverLink::Discard(UMockdevIoctlClient* client) {
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  std::uint64_t address = 0;
  std::memcpy(&address, arg->data, sizeof address);
  for (auto write = writes_.begin(); write != writes_.end(); ++write) {
    if (write->first.address != address) continue;
    Urb given_up = write->first;
    writes_.erase(write);
    // Written to the client at reap, over the status 0 that Submit stored there. The bytes stay in
    // to_calc_, so the calculator still receives them.
    given_up.status = -ENOENT;
    given_up.fill_at_reap = true;  // what went before the cancel stays sent
    done_.push_back(given_up);
    ++discarded_;
    UpdateSignal();
    umockdev_ioctl_client_complete(client, 0, 0);
    return true;
  }
  for (auto read = reads_.begin(); read != reads_.end(); ++read) {
    if (read->address != address) continue;
    Urb given_up = *read;
    reads_.erase(read);
    given_up.status = -ENOENT;
    given_up.actual = 0;
    given_up.fill_at_reap = true;
    done_.push_back(given_up);
    ++discarded_;
    UpdateSignal();
    umockdev_ioctl_client_complete(client, 0, 0);
    return true;
  }
  // Finished already: the kernel says so, and libusb then reaps it.
  umockdev_ioctl_client_complete(client, -1, EINVAL);
  return true;
}

bool SimSilverLink::Reap(UMockdevIoctlClient* client) {
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  Urb urb;
  // One call returns one request and does not block. Finished ones go first; after an unplug the
  // waiting writes fail next, then the reads.
  if (!done_.empty()) {
    urb = done_.front();
    done_.pop_front();
  } else if (!writes_.empty() && unplugged_) {
    urb = writes_.front().first;
    writes_.pop_front();
    urb.fill_at_reap = true;
    urb.status = -ESHUTDOWN;
    urb.actual = 0;
  } else if (!reads_.empty() && (!to_pc_.empty() || unplugged_)) {
    urb = reads_.front();
    reads_.pop_front();
    urb.fill_at_reap = true;
    if (unplugged_) {
      urb.status = -ESHUTDOWN;
    } else {
      // A read ends with whatever is there: 3 waiting bytes finish a read of 32 with 3, while 40
      // fill it and leave 8 for the next.
      urb.actual = static_cast<int>(std::min(to_pc_.size(), static_cast<std::size_t>(urb.length)));
      urb.data.assign(to_pc_.begin(), to_pc_.begin() + urb.actual);
      to_pc_.erase(to_pc_.begin(), to_pc_.begin() + urb.actual);
    }
  } else {
    umockdev_ioctl_client_complete(client, -1, unplugged_ ? ENODEV : EAGAIN);
    return true;
  }
  const Data slot = Resolve(arg, 0, sizeof(std::uint64_t));
  std::memcpy(slot->data, &urb.address, sizeof urb.address);
  if (urb.fill_at_reap) {
    // Follows the address just written to the slot into the client's request, so that write has to
    // come first.
    const Data request = Resolve(slot.get(), 0, sizeof(usbdevfs_urb));
    auto* header = reinterpret_cast<usbdevfs_urb*>(request->data);
    header->status = urb.status;
    header->actual_length = urb.actual;
    if (!urb.data.empty()) {
      const Data buffer = Resolve(request.get(), offsetof(usbdevfs_urb, buffer), static_cast<std::size_t>(urb.length));
      std::memcpy(buffer->data, urb.data.data(), urb.data.size());
    }
  }
  umockdev_ioctl_client_complete(client, 0, 0);
  UpdateSignal();
  return true;
}

void SimSilverLink::UpdateSignal() {
  // Has to match the cases in which Reap returns a request. If it were wider, libusb would spin on
  // a ready node with nothing to reap; if narrower, it would sleep past a finished request.
  const bool ready = !done_.empty() || (!reads_.empty() && (!to_pc_.empty() || unplugged_)) ||
                     (!writes_.empty() && unplugged_);
  if (ready == signalled_) return;
  std::array<char, kPage> page{};
  // One free page of the pipe makes it writable, which is what libusb polls the node for.
  const ssize_t moved = ready ? ::read(signal_fd_, page.data(), page.size()) : ::write(signal_fd_, page.data(), page.size());
  // Recorded only when a whole page moved; otherwise the next call tries again.
  if (moved == static_cast<ssize_t>(page.size())) signalled_ = ready;
}

std::optional<std::uint8_t> SimSilverLink::ReceiveByte(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // A stop wins over bytes still queued: they stay in to_calc_ and can be read after ResetStop.
  if (!to_calc_ready_.wait_for(lock, timeout, [this] { return stop_ || !to_calc_.empty(); })) return std::nullopt;
  if (stop_) return std::nullopt;
  const std::uint8_t byte = to_calc_.front();
  to_calc_.pop_front();
  ++taken_;
  // Room in the cable: the sends that waited for it are done.
  while (!writes_.empty() && taken_ >= writes_.front().second) {
    done_.push_back(writes_.front().first);
    writes_.pop_front();
  }
  UpdateSignal();
  return byte;
}

bool SimSilverLink::SendByte(std::uint8_t byte) {
  std::lock_guard lock(mutex_);
  if (stop_ || unplugged_) return false;
  to_pc_.push_back(byte);
  UpdateSignal();
  return true;
}

// Wakes a waiting ReceiveByte at once. The stop stays in force, and SendByte refuses bytes, until
// ResetStop.
void SimSilverLink::RequestStop() {
  std::lock_guard lock(mutex_);
  stop_ = true;
  to_calc_ready_.notify_all();
}

void SimSilverLink::ResetStop() {
  std::lock_guard lock(mutex_);
  stop_ = false;
}

// Applies to later writes; one already waiting keeps the threshold worked out when it was
// submitted.
void SimSilverLink::SetCableBuffer(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  cable_buffer_ = bytes;
}

void SimSilverLink::Unplug() {
  std::lock_guard lock(mutex_);
  unplugged_ = true;
  to_calc_ready_.notify_all();
  // Pending reads and writes can be reaped as failed from now on, so the node has to turn ready
  // even without data.
  UpdateSignal();
}

int SimSilverLink::Resets() const {
  std::lock_guard lock(mutex_);
  return resets_;
}

// Returns a copy made under the lock, since an ioctl on another thread may add to the list.
std::vector<unsigned> SimSilverLink::ClearedEndpoints() const {
  std::lock_guard lock(mutex_);
  return cleared_;
}

int SimSilverLink::Discarded() const {
  std::lock_guard lock(mutex_);
  return discarded_;
}

bool SimSilverLink::Claimed() const {
  std::lock_guard lock(mutex_);
  return claimed_;
}

}  // namespace vantora::test
