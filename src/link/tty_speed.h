#pragma once

namespace vantora {

// Rates without a Bxxx constant need the kernel's termios2 interface, whose
// header cannot share a translation unit with <termios.h>; it lives here.

// Sets input and output speed of the terminal to any rate in bit/s; false on failure.
bool SetTtyCustomSpeed(int fd, unsigned rate);
// Output speed in bit/s as the kernel reports it; 0 on failure.
unsigned TtyOutputSpeed(int fd);

}  // namespace vantora
