/*
 * Scans the USB bus through libusb and describes the devices it recognises. FindUsbLinks reads
 * each device's descriptor, lets KnownUsbLink decide by vendor and product id, and adds the bus
 * position; the two text functions turn the result into message lines. Only descriptors are read,
 * so no device has to be opened.
 */
#include "link/usb_link_finder.h"

#include <libusb.h>

#include <algorithm>
#include <memory>

#include "link/silver_link.h"
#include "link/usb_cable_choice.h"

namespace vantora {

namespace {

// The TI-89 Titanium's own USB port (its "direct USB" link), as lsusb names it.
constexpr std::uint16_t kTi89TitaniumProduct = 0xE004;

struct ContextClose {
  void operator()(libusb_context* context) const { libusb_exit(context); }
};
struct DeviceListFree {
  // The 1 also drops the list's reference on each device, so the device pointers must not be used
  // after the list is gone.
  void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};

}  // namespace

// Fills in only kind and name, and leaves found untouched when it returns false; bus and address
// are up to the caller.
bool KnownUsbLink(std::uint16_t vendor, std::uint16_t product, UsbLinkFound& found) {
  if (vendor != kSilverLinkVendor) return false;
  if (product == kSilverLinkProduct) {
    found.kind = UsbLinkFound::Kind::Cable;
    found.name = "TI-GRAPH LINK USB cable";
    return true;
  }
  if (product == kTi89TitaniumProduct) {
    found.kind = UsbLinkFound::Kind::Calculator;
    found.name = "TI-89 Titanium";
    return true;
  }
  return false;
}

std::vector<UsbLinkFound> FindUsbLinks() {
  libusb_context* raw_context = nullptr;
  if (libusb_init(&raw_context) != 0) return {};
  const std::unique_ptr<libusb_context, ContextClose> context(raw_context);
  libusb_device** raw = nullptr;
  const ssize_t count = libusb_get_device_list(context.get(), &raw);
  if (count < 0) return {};
  // Declared after context and therefore destroyed before it: the list has to be freed while its
  // libusb context still exists.
  const std::unique_ptr<libusb_device*, DeviceListFree> list(raw);
  std::vector<UsbLinkFound> found;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(raw[i], &descriptor) != 0) continue;
    UsbLinkFound device;
    if (!KnownUsbLink(descriptor.idVendor, descriptor.idProduct, device)) continue;
    device.bus = libusb_get_bus_number(raw[i]);
    device.address = libusb_get_device_address(raw[i]);
    found.push_back(device);
  }
  // Stable, so devices of the same kind keep the order in which libusb listed them.
  std::stable_sort(found.begin(), found.end(), [](const UsbLinkFound& a, const UsbLinkFound& b) {
    return a.kind == UsbLinkFound::Kind::Cable && b.kind != UsbLinkFound::Kind::Cable;
  });
  return found;
}

std::string UsbLinkLine(const UsbLinkFound& found) {
  std::string line = found.name + " on " + UsbCableName(found.bus, found.address);
  if (found.kind == UsbLinkFound::Kind::Calculator) {
    line += " (plugged in directly: connect it through a link cable on its I/O port instead)";
  }
  return line;
}

std::string FoundUsbLinksText(const std::vector<UsbLinkFound>& found) {
  if (found.empty()) return "No USB link cable or calculator was found.";
  std::string text = "Found on USB:";
  for (const UsbLinkFound& device : found) text += "\r  " + UsbLinkLine(device);
  return text;
}

}  // namespace vantora
