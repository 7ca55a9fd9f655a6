/*
 * Checks that the type column appends the attribute to the type name: 1 reads as locked, 2 and 3
 * both as archived.
 */
#include <gtest/gtest.h>

#include "wizard/directory_row_text.h"

namespace vantora {
namespace {

TEST(DirectoryRowText, TheTypeColumnNamesArchivedAndLockedVariables) {
  struct Case {
    std::uint8_t attribute;
    const char* shown;
  };
  for (const Case& c : {Case{0, "text"}, Case{1, "text, locked"}, Case{3, "text, archived"}, Case{2, "text, archived"}}) {
    EXPECT_EQ(TypeColumnText({"main\\a", "text", "12", 0x0B, c.attribute}), c.shown);
  }
}

}  // namespace
}  // namespace vantora
