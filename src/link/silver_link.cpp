/*
 * Moves bytes over a USB cable with libusb's asynchronous transfers and no thread of its own. Open
 * builds a Usb object step by step and stores it in usb_ once every step has worked, so a null
 * usb_ means closed. A bulk read resubmits itself from its completion callback and fills a queue
 * that the reading methods drain, while SendData submits one piece at a time and waits for it.
 * Callbacks run while libusb events are handled, so the queue grows only when the program calls
 * in. Nothing clears a lost cable's flag; a new Open starts with a fresh object.
 */
#include "link/silver_link.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <stdexcept>
#include <vector>

#include "link/usb_cable_choice.h"

namespace vantora {

namespace {

// The top bit of a USB endpoint address gives the direction: 0x02 is endpoint 2 towards the cable,
// 0x81 is endpoint 1 towards the PC.
constexpr unsigned char kOutEndpoint = 0x02;
constexpr unsigned char kInEndpoint = 0x81;
constexpr int kDefaultPacketSize = 32;
// A send goes out in pieces of this many packets: small enough for its watch to see progress.
constexpr int kPacketsPerPiece = 8;
// Received and not read: beyond this the cable is not read further (it holds the calculator
// back) until the program reads.
constexpr std::size_t kInputLimit = 64 * 1024;
// Longest a closing waits for the cable to give back its waiting read.
constexpr int kCancelWaitMs = 1000;

const char* const kCableTitle = "TI-GRAPH LINK USB cable";

// unique_ptr skips its deleter for null, which matters here: libusb_exit(nullptr) would act on
// libusb's default context.
struct ContextClose {
  void operator()(libusb_context* context) const { libusb_exit(context); }
};
struct HandleClose {
  void operator()(libusb_device_handle* handle) const { libusb_close(handle); }
};
struct TransferFree {
  void operator()(libusb_transfer* transfer) const { libusb_free_transfer(transfer); }
};
// The 1 also drops the list's reference on each device, so a device kept beyond the list needs a
// reference of its own.
struct DeviceListFree {
  void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};
using Context = std::unique_ptr<libusb_context, ContextClose>;
using Handle = std::unique_ptr<libusb_device_handle, HandleClose>;
using Transfer = std::unique_ptr<libusb_transfer, TransferFree>;

// A type of its own lets Open turn these failures into last_open_error_ while other exceptions
// pass through.
class OpenFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string UsbErrorText(int error) { return libusb_strerror(error); }

// Text of a failed step on the cable called `name`, with what the person can do about it.
[[noreturn]] void FailOn(const std::string& name, int error) {
  std::string text = name + "\r" + UsbErrorText(error);
  switch (error) {
    case LIBUSB_ERROR_ACCESS:
      text +=
          "\rAccess to the cable was refused. Install the program's udev rule for the cable (see \"Connecting a "
          "real calculator\" in the README), then unplug the cable and plug it in again.";
      break;
    case LIBUSB_ERROR_BUSY:
      text += "\rThe cable is in use by another program. Close it and try again.";
      break;
    // Resetting can also end here: libusb reports NOT_FOUND when the device has to be found and
    // opened anew.
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
      text += "\rThe cable went away while it was opened. Plug it in again.";
      break;
    default:
      break;
  }
  throw OpenFailure(text);
}

// Empty when the device has no serial number, cannot be opened or gives no text; FindCable then
// counts it as no match.
std::string SerialNumberOf(libusb_device* device, const libusb_device_descriptor& descriptor) {
  if (descriptor.iSerialNumber == 0) return {};
  libusb_device_handle* raw = nullptr;
  if (libusb_open(device, &raw) != 0) return {};
  const Handle handle(raw);
  unsigned char text[128] = {};
  const int length = libusb_get_string_descriptor_ascii(handle.get(), descriptor.iSerialNumber, text, sizeof text);
  if (length <= 0) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

}  // namespace

// What one open cable owns. The transfers carry its plain address to the callbacks, so it must not
// move or die while one is under way. The context is declared first so that it is destroyed last,
// after the handle and transfers that depend on it.
struct TSilverLink::Usb {
  Context context;
  Handle handle;
  bool claimed = false;
  std::string name;
  int packet_size = kDefaultPacketSize;
  bool lost = false;

  // The read that waits on the cable while it is open.
  Transfer in;
  std::vector<unsigned char> in_buffer;
  bool in_flight = false;
  // Set when a full queue stopped the reading; no read is then in flight until ReadByte or
  // PurgeInput starts one.
  bool in_paused = false;
  std::deque<std::uint8_t> input;

  // The piece of a send under way.
  Transfer out;
  std::vector<unsigned char> out_buffer;
  // Zero only while a piece is under way. It is an int because libusb takes its address as the
  // completion flag of an event wait.
  int out_done = 1;

  ~Usb() {
    // The read must end before the interface is released, since its callback writes to this
    // object.
    StopReading();
    if (claimed && !lost) libusb_release_interface(handle.get(), 0);
    // A transfer the device never gave back is taken off the handle by closing it first.
    handle.reset();
    in.reset();
    out.reset();
  }

  // Splits the time for timeval: 1500 ms becomes 1 s and 500000 us. With 0 it handles what is
  // ready and returns. A non-null flag ends the wait once it is set, even if that happened just
  // before the call.
  void HandleEvents(int timeout_ms, int* completed) {
    timeval wait{0, 0};
    wait.tv_sec = timeout_ms / 1000;
    wait.tv_usec = (timeout_ms % 1000) * 1000;
    libusb_handle_events_timeout_completed(context.get(), &wait, completed);
  }

  void StartReading() {
    // A transfer may not be submitted again while it is in flight.
    if (in_flight || lost) return;
    in_paused = false;
    libusb_fill_bulk_transfer(in.get(), handle.get(), kInEndpoint, in_buffer.data(),
                              static_cast<int>(in_buffer.size()), &Usb::InDone, this, 0);
    const int result = libusb_submit_transfer(in.get());
    if (result == 0) {
      in_flight = true;
    } else {
      lost = true;
    }
  }

  void StopReading() {
    if (!in_flight) return;
    // Cancelling only asks: the transfer is over when InDone has run, which takes event handling.
    libusb_cancel_transfer(in.get());
    WaitUntil([this] { return !in_flight; });
  }

  // Handles events until `done` holds or the cancel wait is over.
  template <class Done>
  void WaitUntil(Done done, int* completed = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCancelWaitMs);
    while (!done() && std::chrono::steady_clock::now() < deadline) HandleEvents(10, completed);
  }

  static void LIBUSB_CALL InDone(libusb_transfer* transfer) {
    auto& usb = *static_cast<Usb*>(transfer->user_data);
    // Cleared first, because StartReading below refuses to submit while it is set.
    usb.in_flight = false;
    switch (transfer->status) {
      case LIBUSB_TRANSFER_COMPLETED:
        usb.input.insert(usb.input.end(), transfer->buffer, transfer->buffer + transfer->actual_length);
        break;
      case LIBUSB_TRANSFER_CANCELLED:
        // Returns without a new read, or a closing would start again what it has just cancelled.
        return;
      case LIBUSB_TRANSFER_TIMED_OUT:
        break;
      default:
        // Unplugged, or an endpoint that failed: nothing more comes from this cable.
        usb.lost = true;
        return;
    }
    if (usb.input.size() >= kInputLimit) {
      usb.in_paused = true;
    } else {
      usb.StartReading();
    }
  }

  static void LIBUSB_CALL OutDone(libusb_transfer* transfer) { static_cast<Usb*>(transfer->user_data)->out_done = 1; }

  // Cancels a piece of a send still under way when the send ends early (its watch raised).
  class PieceGuard {
   public:
    explicit PieceGuard(Usb& usb) : usb_(usb) {}
    ~PieceGuard() {
      // Nothing to do when the piece has finished. Otherwise the cancelled transfer still uses
      // out_buffer until its callback has run, hence the wait.
      if (usb_.out_done != 0) return;
      libusb_cancel_transfer(usb_.out.get());
      usb_.WaitUntil([this] { return usb_.out_done != 0; }, &usb_.out_done);
    }
    PieceGuard(const PieceGuard&) = delete;
    PieceGuard& operator=(const PieceGuard&) = delete;

   private:
    Usb& usb_;
  };
};

namespace {

// The device comes with a reference that the receiver must drop with libusb_unref_device.
struct Found {
  libusb_device* device = nullptr;
  std::string name;
};

// The cable the choice names among those plugged in; the text names the ones there are.
Found FindCable(libusb_context* context, const UsbCableChoice& choice, const std::string& choice_text) {
  libusb_device** raw = nullptr;
  const ssize_t count = libusb_get_device_list(context, &raw);
  // A negative count is a libusb error code, and no list was made.
  if (count < 0) throw OpenFailure(std::string("The USB devices could not be listed: ") + UsbErrorText(static_cast<int>(count)));
  const std::unique_ptr<libusb_device*, DeviceListFree> list(raw);
  std::vector<std::string> cables;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device* device = raw[i];
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != 0) continue;
    if (descriptor.idVendor != kSilverLinkVendor || descriptor.idProduct != kSilverLinkProduct) continue;
    const std::uint8_t bus = libusb_get_bus_number(device);
    const std::uint8_t address = libusb_get_device_address(device);
    std::string name = UsbCableName(bus, address);
    bool match = choice.kind == UsbCableChoice::Kind::First;
    if (choice.kind == UsbCableChoice::Kind::BusAddress) match = bus == choice.bus && address == choice.address;
    // The serial number is read just for this kind of choice, as reading it means opening each
    // cable.
    if (choice.kind == UsbCableChoice::Kind::SerialNumber) {
      const std::string serial = SerialNumberOf(device, descriptor);
      if (!serial.empty()) name += " (serial number " + serial + ")";
      match = !serial.empty() && serial == choice.serial_number;
    }
    if (match) {
      // Taken before the return frees the list, which would otherwise drop the last hold on the
      // device.
      libusb_ref_device(device);
      return {device, name};
    }
    cables.push_back(name);
  }
  if (cables.empty()) {
    throw OpenFailure(std::string("No ") + kCableTitle +
                      " was found (USB device 0451:e001).\rPlug the cable in and try again; \"lsusb\" lists it "
                      "once the PC sees it.");
  }
  std::string text = std::string("No ") + kCableTitle + " matches the \"USB cable\" setting \"" + choice_text +
                     "\".\rPlugged in:";
  for (const std::string& cable : cables) text += "\r  " + cable;
  text += "\rSet it to one of them as bus:device (like 1:5), or leave it empty for the first cable.";
  throw OpenFailure(text);
}

}  // namespace

TSilverLink::TSilverLink() = default;

TSilverLink::~TSilverLink() { Close(); }

bool TSilverLink::Open() {
  // Lets go of a cable still open from before, which would keep the interface claimed.
  Close();
  auto usb = std::make_shared<Usb>();
  try {
    libusb_context* context = nullptr;
    const int init = libusb_init(&context);
    if (init != 0) throw OpenFailure(std::string("USB cannot be used here: ") + UsbErrorText(init));
    usb->context.reset(context);
    const Found found = FindCable(context, ParseUsbCableChoice(choice_), choice_);
    usb->name = found.name;
    libusb_device_handle* handle = nullptr;
    const int opened = libusb_open(found.device, &handle);
    // Asked while our reference still holds the device; the error of libusb_open is looked at
    // after the reference is dropped, so a failure does not leak it.
    const int packet_size = libusb_get_max_packet_size(found.device, kInEndpoint);
    libusb_unref_device(found.device);
    if (opened != 0) FailOn(usb->name, opened);
    usb->handle.reset(handle);
    // A negative value is an error and leaves the default of 32.
    if (packet_size > 0) usb->packet_size = packet_size;
    // Makes the claim below detach a kernel driver and the release give it back. The result is not
    // checked, as some platforms do not support this.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    // A fresh start: whatever the cable held from an earlier program is gone.
    if (const int reset = libusb_reset_device(handle); reset != 0) FailOn(usb->name, reset);
    if (const int claimed = libusb_claim_interface(handle, 0); claimed != 0) FailOn(usb->name, claimed);
    usb->claimed = true;
    for (const unsigned char endpoint : {kOutEndpoint, kInEndpoint}) {
      if (const int cleared = libusb_clear_halt(handle, endpoint); cleared != 0) FailOn(usb->name, cleared);
    }
    usb->in.reset(libusb_alloc_transfer(0));
    usb->out.reset(libusb_alloc_transfer(0));
    if (!usb->in || !usb->out) throw OpenFailure(usb->name + "\rOut of memory.");
    // A whole packet, so that one packet cannot overflow the read. Both buffers get their size
    // before the first read starts, as a transfer keeps a pointer to its buffer.
    usb->in_buffer.resize(static_cast<std::size_t>(usb->packet_size));
    usb->out_buffer.resize(static_cast<std::size_t>(usb->packet_size * kPacketsPerPiece));
    usb->StartReading();
    if (usb->lost) throw OpenFailure(usb->name + "\rThe cable does not answer. Unplug it and plug it in again.");
  } catch (const OpenFailure& failure) {
    // usb_ is still null here, and leaving the function destroys the half-built object, which
    // undoes the steps that were done.
    last_open_error_ = failure.what();
    return false;
  }
  usb_ = std::move(usb);
  last_open_error_.clear();
  return true;
}

bool TSilverLink::Close() {
  last_open_error_.clear();
  if (!usb_) return false;
  // During a send this drops just one of two owners; the cable is released when SendData returns.
  usb_.reset();
  return true;
}

bool TSilverLink::IsOpen() const { return usb_ != nullptr; }

bool TSilverLink::Lost() const { return usb_ != nullptr && usb_->lost; }

std::string TSilverLink::DevicePath() const {
  if (usb_) return usb_->name;
  return choice_.empty() ? kCableTitle : choice_;
}

void TSilverLink::SendData(const std::uint8_t* data, std::size_t count, const TWriteWatch& watch) {
  if (!usb_) return;
  const std::shared_ptr<Usb> keep = usb_;
  Usb& usb = *keep;
  std::size_t sent = 0;
  while (sent < count && !usb.lost) {
    // With 32-byte packets a piece holds 256 bytes, so 600 bytes go as 256, 256 and 88.
    const std::size_t piece = std::min(count - sent, usb.out_buffer.size());
    std::copy_n(data + sent, piece, usb.out_buffer.begin());
    libusb_fill_bulk_transfer(usb.out.get(), usb.handle.get(), kOutEndpoint, usb.out_buffer.data(),
                              static_cast<int>(piece), &Usb::OutDone, &usb, 0);
    if (libusb_submit_transfer(usb.out.get()) != 0) {
      usb.lost = true;
      return;
    }
    // No events are handled between the submit and this line, so OutDone cannot have run yet.
    usb.out_done = 0;
    {
      const Usb::PieceGuard guard(usb);
      for (;;) {
        usb.HandleEvents(kWriteSliceMs, &usb.out_done);
        if (usb.out_done != 0) break;
        // Reports the same count again while a piece is stuck, which lets the watch pump messages
        // or raise on a time-out.
        if (watch) watch(sent);
        if (usb_ != keep) return;  // closed meanwhile: the rest is not sent
      }
    }
    if (usb.out->status != LIBUSB_TRANSFER_COMPLETED) {
      usb.lost = true;
      return;
    }
    // Counts what was really transferred; after a short piece the loop goes on from there.
    sent += static_cast<std::size_t>(usb.out->actual_length);
    if (watch) watch(sent);
    if (usb_ != keep) return;
  }
}

int TSilverLink::ReadByte() {
  if (!usb_) return -1;
  Usb& usb = *usb_;
  // Bytes already queued are returned without touching USB, even after the cable is lost.
  if (usb.input.empty()) usb.HandleEvents(0, nullptr);
  if (usb.input.empty()) return -1;
  const std::uint8_t byte = usb.input.front();
  usb.input.pop_front();
  // Resumes at half the limit, with 32767 bytes left, rather than stopping and starting around the
  // limit itself.
  if (usb.in_paused && usb.input.size() < kInputLimit / 2) usb.StartReading();
  return byte;
}

int TSilverLink::WaitingBytes() {
  if (!usb_) return 0;
  usb_->HandleEvents(0, nullptr);
  return static_cast<int>(usb_->input.size());
}

bool TSilverLink::WaitForInput(int timeout_ms) {
  if (!usb_) return false;
  Usb& usb = *usb_;
  using Clock = std::chrono::steady_clock;
  // A zero or negative time handles no events and just tells whether bytes are already queued.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  while (usb.input.empty() && !usb.lost) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    // May return early for an event that brought no bytes, so the loop works out the time left
    // again.
    usb.HandleEvents(static_cast<int>(left), nullptr);
  }
  return !usb.input.empty();
}

void TSilverLink::PurgeInput() {
  if (!usb_) return;
  Usb& usb = *usb_;
  // What the cable hands over without a wait goes too, as a serial driver's buffer would: a
  // reply cut short by an error must not reach the next exchange. Bounded, for a calculator
  // that keeps sending.
  for (std::size_t dropped = 0; dropped < kInputLimit;) {
    dropped += usb.input.size();
    usb.input.clear();
    // A full queue had stopped the reading, and the cable may still hold more of the old bytes.
    if (usb.in_paused) usb.StartReading();
    usb.HandleEvents(0, nullptr);
    if (usb.input.empty()) break;
  }
  usb.input.clear();
}

}  // namespace vantora
