#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vantora::test {

// Writes every byte to a descriptor, going on after an interruption or a short write; false
// when the descriptor fails or takes nothing.
bool WriteAll(int fd, const void* data, std::size_t size);
inline bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }
inline bool WriteAll(int fd, std::string_view text) { return WriteAll(fd, text.data(), text.size()); }

}  // namespace vantora::test
