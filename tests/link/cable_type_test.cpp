// The one mapping between the stored "Cabletype" value and the cable.
#include "link/cable_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vantora {
namespace {

TEST(CableTypeMapping, EachStoredValueNamesOneCableAndBack) {
  struct Case {
    std::int32_t stored;
    CableType cable;
    bool opened;  // a device of its own
  };
  const Case cases[] = {
      {0, CableType::Parallel, false},
      {1, CableType::Serial, true},
      {2, CableType::Black, true},
      {3, CableType::Usb, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CableFromSetting(c.stored), c.cable) << c.stored;
    EXPECT_EQ(CableSetting(c.cable), c.stored) << c.stored;
    EXPECT_EQ(CableNeedsOpening(c.cable), c.opened) << c.stored;
  }
}

TEST(CableTypeMapping, ValuesOutsideTheListAreNoCableAndNeverWrap) {
  // 256 and 257 would wrap onto 0 and 1 in a byte; 4 is one past the USB cable.
  for (const std::int32_t stored : {-1, 4, 5, 255, 256, 257, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max()}) {
    EXPECT_EQ(CableFromSetting(stored), CableType::None) << stored;
  }
  // No cable has no stored value of its own; what it gives reads back as no cable.
  EXPECT_EQ(CableFromSetting(CableSetting(CableType::None)), CableType::None);
  EXPECT_FALSE(CableNeedsOpening(CableType::None));
}

}  // namespace
}  // namespace vantora
