#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantora::test {

// Bytes that differ from their neighbours, so a shifted or dropped byte shows.
inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

}  // namespace vantora::test
