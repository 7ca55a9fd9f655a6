#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/calc_link.h"

namespace vantora::sim {

// A variable as the calculator holds it. An empty folder is allowed: such variables are
// listed ahead of every folder.
struct SimVariable {
  std::string folder;
  std::string name;
  std::uint8_t type = 0;
  Bytes data;  // the L bytes, without the length word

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

}  // namespace vantora::sim
