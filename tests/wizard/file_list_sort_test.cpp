// A click on a column header of the file page re-sorts the listed rows, and the wizard keeps
// the order it shows, so that a selection still names the file it shows.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "wizard_fixture.h"

namespace vantora::test {
namespace {

void WriteFile(const std::filesystem::path& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out << "**TI92**";
  out << std::string(size - 8, '\0');
}

TEST(FileListSortTest, ColumnClickSortsShownAndKeptRowsAlike) {
  WizardFixture f;
  WriteFile(f.files / "a.92p", 3000);
  WriteFile(f.files / "b.92p", 100);
  WriteFile(f.files / "c.92p", 2000);
  f.wizard->ListFilesClick();
  ASSERT_EQ(f.view.file_rows.size(), 3u);
  EXPECT_EQ(f.view.file_rows[0].FileName, "a.92p");

  f.wizard->FileListColumnClick(kSortBySize);
  ASSERT_EQ(f.view.file_rows.size(), 3u);
  EXPECT_EQ(f.view.file_rows[0].FileName, "b.92p");
  EXPECT_EQ(f.view.file_rows[1].FileName, "c.92p");
  EXPECT_EQ(f.view.file_rows[2].FileName, "a.92p");
  EXPECT_EQ(f.wizard->FileRows()[0].FileName, "b.92p") << "what the wizard selects from is what is shown";
  EXPECT_EQ(f.wizard->Options().file_sort_column, kSortBySize);

  f.wizard->FileListColumnClick(kSortBySize);
  EXPECT_EQ(f.view.file_rows[0].FileName, "b.92p") << "a second click does not reverse";

  f.wizard->ListFilesClick();
  EXPECT_EQ(f.view.file_rows[0].FileName, "b.92p") << "the sort column stays for the next listing";
}

}  // namespace
}  // namespace vantora::test
