#pragma once

#include <cstdint>
#include <string>

namespace vantora {

// TI's USB link cable ("TI-GRAPH LINK USB", the SilverLink).
inline constexpr std::uint16_t kSilverLinkVendor = 0x0451;
inline constexpr std::uint16_t kSilverLinkProduct = 0xE001;

// Which of the plugged-in USB cables to open: the "USB cable" setting. Empty takes the first
// one found; "bus:address" (decimal, as lsusb prints them: "1:5" or "001:005") one port;
// any other text is a serial number.
struct UsbCableChoice {
  enum class Kind { First, BusAddress, SerialNumber };
  Kind kind = Kind::First;
  std::uint8_t bus = 0;
  std::uint8_t address = 0;
  std::string serial_number;

  friend bool operator==(const UsbCableChoice&, const UsbCableChoice&) = default;
};

UsbCableChoice ParseUsbCableChoice(const std::string& text);

// How a cable at bus and address is named in messages: "USB bus 001 device 005".
std::string UsbCableName(std::uint8_t bus, std::uint8_t address);

}  // namespace vantora
