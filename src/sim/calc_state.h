#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/calc_link.h"

namespace vantora::sim {

// How a variable is held. The numbers are those of a Flash model's listing.
enum class VarAttribute : std::uint8_t { None = 0, Locked = 1, Archived = 3 };

// A variable as the calculator holds it. An empty folder is allowed: such variables are
// listed ahead of every folder.
struct SimVariable {
  std::string folder;
  std::string name;
  std::uint8_t type = 0;
  Bytes data;  // the L bytes, without the length word
  VarAttribute attribute = VarAttribute::None;

  friend bool operator==(const SimVariable&, const SimVariable&) = default;
};

inline constexpr std::size_t kScreenWidth = 240;
inline constexpr std::size_t kScreenHeight = 128;
inline constexpr std::size_t kScreenBytes = kScreenWidth / 8 * kScreenHeight;

// One bit per pixel, 30 bytes a row from the top, the leftmost pixel in the high bit;
// a set bit is dark.
using Screen = std::array<std::uint8_t, kScreenBytes>;

inline constexpr std::uint8_t kTypeDirectory = 0x19;
inline constexpr std::uint8_t kTypeBackup = 0x1D;
inline constexpr std::uint8_t kTypeFolder = 0x1F;
// A Flash model's listing request (folders, or one folder's variables).
inline constexpr std::uint8_t kTypeListing = 0x1A;
inline constexpr std::uint8_t kTypeApplication = 0x24;
inline constexpr std::uint8_t kTypeClock = 0x18;
inline constexpr std::uint8_t kTypeIdList = 0x22;
inline constexpr std::uint8_t kTypeOs = 0x23;

// A Flash application as the calculator holds it: its name and the bytes sent for it.
struct SimApplication {
  std::string name;
  Bytes data;

  friend bool operator==(const SimApplication&, const SimApplication&) = default;
};

// A Flash model's clock, as its 16-byte clock variable carries it.
struct CalcClock {
  std::uint16_t year = 2000;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  std::uint8_t hours = 0;
  std::uint8_t minutes = 0;
  std::uint8_t seconds = 0;
  std::uint8_t date_format = 1;  // 1 to 8
  std::uint8_t hour_format = 24;  // 12 or 24

  friend bool operator==(const CalcClock&, const CalcClock&) = default;
};
// What a variable sent to a Flash model is announced as when it is locked or archived; its
// own type is then the last byte of its data.
inline constexpr std::uint8_t kTypeLockedAnnounce = 0x26;
inline constexpr std::uint8_t kTypeArchivedAnnounce = 0x27;

}  // namespace vantora::sim
