#pragma once

#include <chrono>

namespace vantora {

// Paces a polling loop: spins for the first moments of a wait so a prompt answer
// is seen at once, then yields, then sleeps briefly so a long wait does not burn a core.
class WaitBackoff {
 public:
  WaitBackoff() : start_(std::chrono::steady_clock::now()) {}
  void Pause();

 private:
  std::chrono::steady_clock::time_point start_;
  unsigned spins_ = 0;
  bool spinning_ = true;
};

}  // namespace vantora
