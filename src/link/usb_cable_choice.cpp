/*
 * Turns the text of the cable setting into a choice and formats a bus and address for messages.
 * Text that does not parse fully as two numbers around the first colon falls through to a serial
 * number, so parsing never fails.
 */
#include "link/usb_cable_choice.h"

#include <charconv>
#include <cstdio>

namespace vantora {

namespace {

// A decimal number of 1..255 taking the whole text.
bool ParseByte(const std::string& text, std::uint8_t& value) {
  // Three characters at most, so "005" gives 5 while "0005" is refused.
  if (text.empty() || text.size() > 3) return false;
  unsigned number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number == 0 || number > 255) return false;
  value = static_cast<std::uint8_t>(number);
  return true;
}

}  // namespace

UsbCableChoice ParseUsbCableChoice(const std::string& text) {
  UsbCableChoice choice;
  if (text.empty()) return choice;
  const std::size_t colon = text.find(':');
  if (colon != std::string::npos && ParseByte(text.substr(0, colon), choice.bus) &&
      ParseByte(text.substr(colon + 1), choice.address)) {
    choice.kind = UsbCableChoice::Kind::BusAddress;
    return choice;
  }
  // Resets what a half-parsed address left: "1:abc" has already set bus to 1.
  choice = {};
  choice.kind = UsbCableChoice::Kind::SerialNumber;
  choice.serial_number = text;
  return choice;
}

std::string UsbCableName(std::uint8_t bus, std::uint8_t address) {
  char text[32];
  std::snprintf(text, sizeof text, "USB bus %03u device %03u", unsigned{bus}, unsigned{address});
  return text;
}

}  // namespace vantora
