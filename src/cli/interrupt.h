#pragma once

namespace vantora {

// While it lives, SIGINT and SIGTERM do not end the program: they are noted, so that the
// transfer in progress can end the way the window's Abort ends it (temporary files removed,
// the link left as an abort leaves it). The handlers before are put back at the end.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // The signal that came, 0 while none did.
  static int Signal();
};

}  // namespace vantora
