#pragma once

#include <array>
#include <ctime>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/packet.h"

namespace vantora {

struct CalcModel;
class TTI92;

inline constexpr std::uint8_t kTypeClock = 0x18;
inline constexpr std::uint8_t kTypeIdList = 0x22;
inline constexpr const char* kClockName = "Clock";

// The ID list of a Flash model, its text as the calculator holds it. The link is ready. Raises
// ECalculatorError when the calculator does not send it.
std::string ReceiveIdList(TTI92& link, const CalcModel& model);

// A Flash model's clock (OS 2.08 and later).
struct CalcClock {
  int year = 1997;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int date_format = 1;  // 1 to 8, as the calculator's MODE screen numbers them
  bool hours24 = true;
  friend bool operator==(const CalcClock&, const CalcClock&) = default;
};

inline constexpr std::size_t kClockDataSize = 16;
// Bytes 0-5 zero, 6-7 the year (big-endian), month, day, hours, minutes, seconds, the date
// format, the clock's hours (12 or 24), 0xFF.
std::array<std::uint8_t, kClockDataSize> EncodeClock(const CalcClock& clock);
// Raises ECalculatorError when the bytes are no clock (wrong size, a field out of range).
CalcClock DecodeClock(std::span<const std::uint8_t> data);
// "2026-12-16 14:05:00".
std::string ClockText(const CalcClock& clock);

// The local time of this computer at `time`, as the calculator's clock holds it.
CalcClock ClockAt(std::time_t time);

CalcClock ReceiveClock(TTI92& link, const CalcModel& model);
void SendClock(TTI92& link, const CalcModel& model, const CalcClock& clock);
// Sets the date and time and keeps the calculator's own display choices (date format, 12/24
// hours); what was set.
CalcClock SetClockKeepingDisplay(TTI92& link, const CalcModel& model, CalcClock clock);

}  // namespace vantora
