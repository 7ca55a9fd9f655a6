#pragma once

#include <algorithm>
#include <chrono>

namespace vantora::sim {

// A time-out of the calculator counted in its own steps rather than on the wall clock. A wait
// is taken in short steps and a step counts for no longer than it was meant to last, so a
// stretch in which this thread was held off the processor costs nothing. A loaded machine holds
// back both sides at once: the calculator must not give up on the PC for time that the PC could
// not use either. (The PC keeps its real time-outs; the calculator's deliberate pauses stay real.)
class StepBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kStep = std::chrono::milliseconds(5);

  explicit StepBudget(Clock::duration budget) : left_(budget) {}

  bool Spent() const { return left_ <= Clock::duration::zero(); }
  // Begins a step: how long it may wait.
  Clock::duration Step() {
    begun_ = Clock::now();
    step_ = std::max(std::min(left_, kStep), Clock::duration::zero());
    return step_;
  }
  // Ends the step begun last and counts it; returns what it counted.
  Clock::duration Count() {
    const Clock::duration counted = std::min(Clock::now() - begun_, step_);
    left_ -= counted;
    return counted;
  }

 private:
  Clock::duration left_;
  Clock::duration step_{};
  Clock::time_point begun_{};
};

}  // namespace vantora::sim
