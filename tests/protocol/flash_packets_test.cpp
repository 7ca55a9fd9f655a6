// The Flash models' packets byte for byte, as the public protocol documentation gives them.
#include <gtest/gtest.h>

#include "protocol/calc_model.h"
#include "protocol/calculator_facts.h"
#include "protocol/exceptions.h"
#include "protocol/flash_transfer.h"

namespace vantora {
namespace {

// RTS with the size, type 0x23 and no name; the TI-89 Titanium and Voyage 200 take the form
// that names the hardware.
TEST(FlashPackets, AnOperatingSystemIsAnnouncedInEachModelsForm) {
  const Bytes data(0x012345, 0x80);
  struct Case {
    const CalcModel* model;
    Bytes rts_data;
  };
  const std::vector<Case> cases{
      {&kTi89Model, {0x45, 0x23, 0x01, 0x00, 0x23, 0x00, 0x00}},
      {&kTi92PlusModel, {0x45, 0x23, 0x01, 0x00, 0x23, 0x00, 0x00}},
      {&kTi89TitaniumModel, {0x45, 0x23, 0x01, 0x00, 0x23, 0x00, 0x08, 0x00, 0x09}},
      {&kVoyage200Model, {0x45, 0x23, 0x01, 0x00, 0x23, 0x00, 0x08, 0x00, 0x08}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model->name);
    const FlashItem os{kTypeOperatingSystem, "ignored", c.model->hardware_id, data};
    const Bytes expected = BuildPacket(0x08, cmd::RTS, c.rts_data);
    EXPECT_EQ(FlashAnnouncement(*c.model, os), expected);
    EXPECT_EQ(expected[3], 0x00);
    EXPECT_EQ(expected[2], c.rts_data.size());
  }
  const Bytes app_data(10, 0x81);
  const FlashItem app{kTypeApplication, "chem", 0, app_data};
  EXPECT_EQ(FlashAnnouncement(kTi89Model, app),
            BuildPacket(0x08, cmd::RTS, Bytes{10, 0, 0, 0, 0x24, 4, 'c', 'h', 'e', 'm', 0x00}));
}

TEST(FlashPackets, TheClockIsSixteenBytes) {
  const CalcClock clock{2026, 12, 16, 14, 5, 9, 3, false};
  const auto bytes = EncodeClock(clock);
  const std::array<std::uint8_t, 16> expected{0, 0, 0, 0, 0, 0, 0x07, 0xEA, 12, 16, 14, 5, 9, 3, 12, 0xFF};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(DecodeClock(bytes), clock);
  EXPECT_EQ(ClockText(clock), "2026-12-16 14:05:09");
  auto broken = bytes;
  broken[8] = 13;  // month
  EXPECT_THROW(DecodeClock(broken), ECalculatorError);
  EXPECT_THROW(DecodeClock(std::span(bytes).first(15)), ECalculatorError);
}

}  // namespace
}  // namespace vantora
