#pragma once

#include <cstdint>

namespace vantora {

struct RgbColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

inline constexpr RgbColor kReadyGreen{0, 128, 0};
inline constexpr RgbColor kNotReadyRed{255, 0, 0};

// A lamp with a brush colour, such as the main window's ready lamp.
class Indicator {
 public:
  virtual ~Indicator() = default;
  virtual void SetBrushColor(RgbColor color) = 0;
};

}  // namespace vantora
