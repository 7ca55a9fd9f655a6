#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantora {

// A TI device plugged in by USB: a TI-GRAPH LINK USB cable, or a calculator on its own USB
// port (the TI-89 Titanium), which the programs cannot talk to that way.
struct UsbLinkFound {
  enum class Kind { Cable, Calculator };
  Kind kind = Kind::Cable;
  std::string name;  // "TI-GRAPH LINK USB cable", "TI-89 Titanium"
  std::uint8_t bus = 0;
  std::uint8_t address = 0;

  friend bool operator==(const UsbLinkFound&, const UsbLinkFound&) = default;
};

// Lists the cables and calculators plugged in, cables first. Nothing is opened; a machine
// where USB cannot be used lists nothing.
std::vector<UsbLinkFound> FindUsbLinks();

// What a USB device with these ids is to the programs; false when it is neither.
bool KnownUsbLink(std::uint16_t vendor, std::uint16_t product, UsbLinkFound& found);

// One line for a found device: "TI-GRAPH LINK USB cable on USB bus 001 device 005", with what to
// do instead for a calculator plugged in directly.
std::string UsbLinkLine(const UsbLinkFound& found);

// The list as the first start shows it: a heading and one line each, or a line saying that
// nothing was found. Lines are separated by '\r'.
std::string FoundUsbLinksText(const std::vector<UsbLinkFound>& found);

}  // namespace vantora
