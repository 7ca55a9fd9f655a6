#pragma once

#include <cstdint>
#include <string>

namespace vantora {

inline constexpr const char* kSpeedStartMessage =
    "Start \"romdump1\" on your calculator to make a speed test!";
inline constexpr const char* kSpeedStopMessage =
    "Please turn off \"romdump1\" by pressing the ESC-key on your calculator.";
inline constexpr const char* kWaitingFirstByteText = "Waiting to get first byte";
inline constexpr const char* kReceivingText = "Receiving in 10 seconds..";

// A number as the patterns "####.#" and "#####.#" show it: as many integer digits as
// needed (none for a value below 1), rounded to one decimal, the decimal left out when
// it is 0: 959.904 gives "959.9", 960 gives "960", 0.5 gives ".5".
std::string FormatOneDecimal(double value);

// The speed test's report for `received` bytes in `milliseconds`; lines end with CR.
std::string SpeedReport(std::uint64_t received, std::uint32_t milliseconds);

}  // namespace vantora
