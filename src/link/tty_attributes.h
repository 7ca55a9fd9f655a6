#pragma once

#include <termios.h>

#include "link/serial_port.h"

namespace vantora {

// Bxxx constant for a rate, or B0 when the kernel has none for it.
speed_t StandardSpeed(TBaudRate rate);

// The terminal attributes for `port`: its settings laid over what the device
// reported, in raw mode. The rate is set only when it has a Bxxx constant;
// other rates go through SetTtyCustomSpeed afterwards.
termios SerialAttributes(const TSerialPort& port, const termios& reported);

}  // namespace vantora
