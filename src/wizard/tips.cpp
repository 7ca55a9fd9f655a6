#include "wizard/tips.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <random>

namespace vantora {

namespace {

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The count at the start of the file, read like a number in a text file: blanks and line
// ends before it are skipped, and it has to end at a blank, a line end or the file's end.
std::optional<std::int64_t> ReadCount(std::istream& in) {
  int c = in.get();
  while (c != std::char_traits<char>::eof() && IsBlank(c)) c = in.get();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = in.get();
  }
  std::int64_t value = 0;
  int digits = 0;
  while (c >= '0' && c <= '9') {
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    ++digits;
    c = in.get();
  }
  if (digits == 0) return std::nullopt;
  if (c != std::char_traits<char>::eof() && !IsBlank(c)) return std::nullopt;
  // The rest of the count's line is not a tip.
  if (c != '\n' && c != std::char_traits<char>::eof()) {
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return negative ? -value : value;
}

}  // namespace

TipRandom ClockSeededTipRandom() {
  auto engine = std::make_shared<std::mt19937_64>(
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return [engine](std::int64_t n) -> std::int64_t {
    if (n <= 0) return 0;
    return std::uniform_int_distribution<std::int64_t>(0, n - 1)(*engine);
  };
}

std::string LoadTip(const std::filesystem::path& file, const TipRandom& random) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return kCorruptTipsFile;
  const std::optional<std::int64_t> count = ReadCount(in);
  if (!count || *count < 0 || in.bad()) return kCorruptTipsFile;
  // A draw outside the range stands for its nearest end.
  const std::int64_t drawn = std::clamp<std::int64_t>(random(*count), 0, std::max<std::int64_t>(*count - 1, 0));

  std::string tip;
  for (std::int64_t line = 0; line <= drawn; ++line) {
    if (!std::getline(in, tip)) {
      if (in.bad()) return kCorruptTipsFile;
      // Past the last line: reading on gives empty lines.
      tip.clear();
      break;
    }
  }
  if (!tip.empty() && tip.back() == '\r') tip.pop_back();
  return tip;
}

}  // namespace vantora
