#pragma once

#include <string>

#include "link/modem_lines.h"

namespace vantora {

// The modem lines of a serial device: a built-in port, or a USB-serial adapter that carries
// them. Opened on construction and closed with the object.
class TtyModemLines final : public ModemLines {
 public:
  // Raises EDeviceUnavailable, saying what to do, when the device cannot be opened or has no
  // modem lines (a pseudo-terminal, most three-wire adapters).
  explicit TtyModemLines(const std::string& path);
  ~TtyModemLines() override;
  TtyModemLines(const TtyModemLines&) = delete;
  TtyModemLines& operator=(const TtyModemLines&) = delete;

  // An unplugged device raises EDeviceUnavailable with the message for a lost device.
  void Drive(bool rts, bool dtr) override;
  Sensed Sense() override;

 private:
  int fd_ = -1;
};

}  // namespace vantora
