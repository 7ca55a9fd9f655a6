// Where the shipped pages are and what the browser is given.
#include "wizard/web_address.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

// Checks how the program's path leads to the shared data folder, how that folder becomes a file
// address with blanks and percent signs escaped, and which addresses are changed before the
// browser gets them.
TEST(WebAddress, SiteBesideTheProgram) {
  EXPECT_EQ(SharedDataFolder("/usr/bin/vantora"), std::filesystem::path("/usr/share/vantora"));
  EXPECT_EQ(SharedDataFolder("/home/a/build/bin/vantora"), std::filesystem::path("/home/a/build/share/vantora"));
  EXPECT_EQ(LocalWebsite("/usr/share/vantora"), "file:///usr/share/vantora/site");
  EXPECT_EQ(LocalWebsite("/home/a b/100%/share/vantora/"), "file:///home/a%20b/100%25/share/vantora/site");
}

// Only the local address that ends in a slash gains index.html; a named page keeps its query, and
// a web address stays untouched.
TEST(WebAddress, LocalFoldersOpenTheirIndexPage) {
  EXPECT_EQ(BrowserAddress("file:///s/Vantora/info/2_01/"), "file:///s/Vantora/info/2_01/index.html");
  EXPECT_EQ(BrowserAddress("file:///s/Vantora/help/helpdirect.html?3"), "file:///s/Vantora/help/helpdirect.html?3");
  EXPECT_EQ(BrowserAddress("https://example.org/Vantora/"), "https://example.org/Vantora/");
}

}  // namespace
}  // namespace vantora
