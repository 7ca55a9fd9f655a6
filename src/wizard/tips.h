#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vantora {

inline constexpr const char* kTipsFileName = "hints.dat";
inline constexpr const char* kNoTipText = "Tip of the day!";
inline constexpr const char* kCorruptTipsFile = "Hintfile is corrupt! Get a new version!";

// Draws a number from 0 to n - 1; 0 when n is 0.
using TipRandom = std::function<std::int64_t(std::int64_t n)>;

// A generator seeded from the clock.
TipRandom ClockSeededTipRandom();

// One tip from a tips file: its first line holds the number N of tips, each line after it
// is a tip. The tip is line r + 1 after the count, for a draw r from 0 to N - 1; a draw past
// the end of the file gives an empty tip. A missing or unreadable file, a first line
// without a number, or a negative N gives kCorruptTipsFile.
std::string LoadTip(const std::filesystem::path& file, const TipRandom& random);

}  // namespace vantora
