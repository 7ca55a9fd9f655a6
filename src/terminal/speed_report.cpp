/*
 * Turns the speed test's byte count and elapsed time into the text of its report, with both rates
 * rounded to one decimal.
 */
#include "terminal/speed_report.h"

#include <cmath>

namespace vantora {

std::string FormatOneDecimal(double value) {
  const bool negative = value < 0;
  // Half away from zero, as the pattern rounds.
  const auto tenths = static_cast<std::uint64_t>(std::llround(std::fabs(value) * 10.0));
  // Rounding comes before the split so that it carries: 959.96 becomes 9600 tenths and gives
  // "960".
  const std::uint64_t whole = tenths / 10;
  const std::uint64_t decimal = tenths % 10;
  std::string text;
  if (whole != 0) text = std::to_string(whole);
  if (decimal != 0) text += "." + std::to_string(decimal);
  // Returned before the sign is added, so -0.04 gives "0" and not "-0".
  if (text.empty()) return "0";
  return negative ? "-" + text : text;
}

std::string SpeedReport(std::uint64_t received, std::uint32_t milliseconds) {
  const double seconds = static_cast<double>(milliseconds) * 0.001;
  // The time must not be 0; SpeedTest counts until more than its duration has passed.
  const double bytes_per_second = static_cast<double>(received) / seconds;
  const double bits_per_second = static_cast<double>(8 * received) / seconds;
  return "Speed report:\r\rTest time : " + std::to_string(milliseconds / 1000) + "s" + "\r" +
         "Received : " + std::to_string(received) + "b" + "\r" + "Speed : " +
         FormatOneDecimal(bytes_per_second) + " b/s (cps) ~ " + FormatOneDecimal(bits_per_second) + "bps";
}

}  // namespace vantora
