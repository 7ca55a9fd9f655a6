// Tips of the day from the tips file: the count line, the draw, and every way the file can
// be wrong.
#include "wizard/tips.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

class TipsTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& text) {
    const fs::path file = fs::path(scratch_.path()) / "hints.dat";
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  // A source that always draws `r` and notes the range it was asked for.
  TipRandom Draw(std::int64_t r) {
    return [this, r](std::int64_t n) {
      asked_.push_back(n);
      return r;
    };
  }

  test::ScratchDir scratch_;
  std::vector<std::int64_t> asked_;
};

TEST_F(TipsTest, TheDrawPicksTheLineAfterTheCount) {
  const fs::path file = Write("3\nfirst tip\nsecond tip\nthird tip\n");
  EXPECT_EQ(LoadTip(file, Draw(0)), "first tip");
  EXPECT_EQ(LoadTip(file, Draw(1)), "second tip");
  EXPECT_EQ(LoadTip(file, Draw(2)), "third tip");
  EXPECT_EQ(asked_, (std::vector<std::int64_t>{3, 3, 3}));
}

TEST_F(TipsTest, LineEndsOfEitherKindAndALastLineWithoutOne) {
  EXPECT_EQ(LoadTip(Write("2\r\none\r\ntwo\r\n"), Draw(1)), "two");
  EXPECT_EQ(LoadTip(Write("2\none\ntwo"), Draw(1)), "two");
  // The rest of the count's line is no tip.
  EXPECT_EQ(LoadTip(Write("2 tips follow\none\ntwo\n"), Draw(0)), "one");
  // Blank lines before the count are passed over.
  EXPECT_EQ(LoadTip(Write("\n  2\none\ntwo\n"), Draw(0)), "one");
}

TEST_F(TipsTest, OneOrNoTipsShowTheFirstLine) {
  EXPECT_EQ(LoadTip(Write("1\nonly tip\nnot counted\n"), Draw(0)), "only tip");
  EXPECT_EQ(LoadTip(Write("0\nfirst line\nsecond line\n"), Draw(0)), "first line");
  EXPECT_EQ(asked_, (std::vector<std::int64_t>{1, 0}));
}

TEST_F(TipsTest, ADrawPastTheLastLineGivesAnEmptyTip) {
  const fs::path file = Write("5\none\ntwo\n");
  EXPECT_EQ(LoadTip(file, Draw(1)), "two");
  EXPECT_EQ(LoadTip(file, Draw(2)), "");
  EXPECT_EQ(LoadTip(file, Draw(4)), "");
  // A huge count and draw do not read line by line into nothing.
  EXPECT_EQ(LoadTip(Write("2147483647\none\n"), Draw(2147483646)), "");
}

TEST_F(TipsTest, AFaultyFileSaysSo) {
  const std::string corrupt = "Hintfile is corrupt! Get a new version!";
  EXPECT_EQ(LoadTip(fs::path(scratch_.path()) / "missing.dat", Draw(0)), corrupt);
  const std::vector<std::string> bad{"",          "tips\none\n", "3x\none\n", "-\none\n",
                                     "-1\none\n", "-5\none\n",   "99999999999\none\n"};
  for (const std::string& text : bad) EXPECT_EQ(LoadTip(Write(text), Draw(0)), corrupt) << text;
  // A folder in place of the file.
  EXPECT_EQ(LoadTip(scratch_.path(), Draw(0)), corrupt);
  EXPECT_TRUE(asked_.empty());
}

TEST_F(TipsTest, ADrawOutsideItsRangeTakesTheNearestEnd) {
  const fs::path file = Write("2\none\ntwo\nthree\n");
  EXPECT_EQ(LoadTip(file, Draw(-3)), "one");
  EXPECT_EQ(LoadTip(file, Draw(7)), "two");
}

TEST(ClockSeededTipRandom, StaysInRangeAndReachesEveryTip) {
  const TipRandom random = ClockSeededTipRandom();
  EXPECT_EQ(random(0), 0);
  EXPECT_EQ(random(1), 0);
  std::set<std::int64_t> seen;
  for (int i = 0; i < 500; ++i) {
    const std::int64_t r = random(4);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 4);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
}  // namespace vantora
