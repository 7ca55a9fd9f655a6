#pragma once

#include <cstdint>

namespace vantora {

// The link cable. The stored "Cabletype" setting numbers the cables its own way; convert only
// through CableFromSetting and CableSetting.
enum class CableType : std::uint8_t {
  None,
  Parallel,
  Serial,
  // The parallel cable's two lines on a serial port's modem lines.
  Black,
  // TI's USB cable: bytes, as on the serial cable.
  Usb,
};

// How many cables the stored setting can name (0 .. kCableSettingCount - 1).
inline constexpr int kCableSettingCount = 4;

// The cable a stored "Cabletype" value names: 0 parallel, 1 serial, 2 black, 3 USB. Every other
// value is None, so a wide value never wraps onto a valid one; each program decides what None
// means for it.
constexpr CableType CableFromSetting(std::int32_t setting) {
  switch (setting) {
    case 0:
      return CableType::Parallel;
    case 1:
      return CableType::Serial;
    case 2:
      return CableType::Black;
    case 3:
      return CableType::Usb;
    default:
      return CableType::None;
  }
}

// The stored value for a cable; None has no value of its own and gives -1, which reads back as None.
constexpr std::int32_t CableSetting(CableType cable) {
  switch (cable) {
    case CableType::Parallel:
      return 0;
    case CableType::Serial:
      return 1;
    case CableType::Black:
      return 2;
    case CableType::Usb:
      return 3;
    case CableType::None:
      break;
  }
  return -1;
}

// Whether the cable is a device of its own, opened by OpenPort and closed by ClosePort.
constexpr bool CableNeedsOpening(CableType cable) {
  return cable == CableType::Serial || cable == CableType::Black || cable == CableType::Usb;
}

}  // namespace vantora
