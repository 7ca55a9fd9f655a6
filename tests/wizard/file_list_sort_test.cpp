// A click on a column header of the file page re-sorts the listed rows, and the wizard keeps
// the order it shows, so that a selection still names the file it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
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

TEST(FileListViewTest, ViewTakesTheFirstSelectedRowWhenItIsAFileOnDisk) {
  WizardFixture f;
  WriteFile(f.files / "a.92p", 100);
  WriteFile(f.files / "b.92p", 200);
  f.wizard->ListFilesClick();
  ASSERT_EQ(f.wizard->FileRows().size(), 2u);
  EXPECT_EQ(f.wizard->FileToView({1, 0}), f.files / "b.92p");
  EXPECT_EQ(f.wizard->FileToView({}), std::nullopt);
  EXPECT_EQ(f.wizard->FileToView({2}), std::nullopt) << "beyond the list";
  // A file gone since the listing, or a folder in its place, is not viewed.
  std::filesystem::remove(f.files / "a.92p");
  EXPECT_EQ(f.wizard->FileToView({0}), std::nullopt);
  std::filesystem::create_directory(f.files / "a.92p");
  EXPECT_EQ(f.wizard->FileToView({0}), std::nullopt);

  // An empty folder lists only the placeholder row.
  std::filesystem::remove(f.files / "b.92p");
  std::filesystem::remove(f.files / "a.92p");
  f.wizard->ListFilesClick();
  ASSERT_EQ(f.wizard->FileRows().size(), 1u);
  EXPECT_TRUE(f.wizard->FileRows()[0].Placeholder);
  EXPECT_EQ(f.wizard->FileToView({0}), std::nullopt);
}

}  // namespace
}  // namespace vantora::test
