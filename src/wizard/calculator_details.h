#pragma once

#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace vantora {

class TTI92;

// What the window's calculator details show: one (label, value) row each.
struct CalculatorDetails {
  std::vector<std::pair<std::string, std::string>> rows;
  // The calculator keeps a clock that can be set from this computer.
  bool has_clock = false;
};

// Asks the calculator, after a ready check (which finds a model still to be found): on a Flash
// model its version (OS, boot code, hardware, batteries), its ID list and its clock. Raises as the exchanges do
// when the calculator does not answer.
CalculatorDetails ReadCalculatorDetails(TTI92& link);

// Sets the calculator's clock to this computer's local time at `now`, keeping its own display
// choices; the sentence that says what was set.
std::string SetClockFromComputer(TTI92& link, std::time_t now);

}  // namespace vantora
