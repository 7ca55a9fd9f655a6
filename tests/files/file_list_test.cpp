// The file list: filters, hidden files, rows, sorting, the folder history, the settings,
// the information panel and its layout figures.
#include "files/file_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "files/classify_fixtures.h"
#include "files/file_errors.h"
#include "files/info_panel.h"
#include "settings/ini_store.h"
#include "support/child_process.h"

namespace vantora {
namespace {

// Fills a scratch folder with calculator files and checks the rows ListFiles makes of them, and
// what FileListClick shows when rows are selected. Put writes a file, List runs the listing with
// given settings and a sort column, and Column pulls one field out of the rows for comparison.
// Selections are row indexes, so a test must list first and click with the same rows. The
// comparison, the folder history, the stored settings, the extension string and the panel layout
// are checked without the fixture, as they need no listed files.
TypeNameTable ListTypeNames() {
  TypeNameTable names;
  names[0x0B] = "text";
  names[0x12] = "program";
  return names;
}

// Taking a pointer to member lets one helper serve the text fields of a row, and a failed
// comparison then prints the whole column in order.
std::vector<std::string> Column(const std::vector<FileListRow>& rows, std::string FileListRow::*field) {
  std::vector<std::string> values;
  for (const auto& row : rows) values.push_back(row.*field);
  return values;
}

class FileListTest : public ::testing::Test {
 protected:
  std::filesystem::path Folder() const { return dir_.path(); }
  std::filesystem::path Put(const std::string& name, const test::FileBytes& bytes) {
    test::WriteBytes(Folder() / name, bytes);
    return Folder() / name;
  }
  // Without arguments this lists with the default settings, sorted by name, so expected names
  // stand in alphabetical order whatever order the files were written in.
  std::vector<FileListRow> List(const FileListSettings& settings = {}, int column = kSortByName) {
    return ListFiles(Folder(), settings, ListTypeNames(), column);
  }
  test::ScratchDir dir_;
};

TEST_F(FileListTest, RowsShowLowerCaseNamesCommentsTypesAndSizes) {
  // The header comment "c" must not appear: for a Fargo program the row shows the program's own
  // description followed by " *".
  Put("ABC.92P", test::SingleFile(0x12, test::Fargo1Program({"util", "flib"}, "My game").bytes, "c"));
  Put("Note.92T", test::SingleFile(0x0B, {0, 1, 0x20, 0, 0xE0}, "a note"));
  Put("big.92g", test::Ti92File({{"a", 0x0B}, {"b", 0x0B}}, test::FileBytes(1020, 1), "group"));
  const auto rows = List();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Column(rows, &FileListRow::FileName), (std::vector<std::string>{"abc.92p", "big.92g", "note.92t"}));
  // FileName is for display and in lower case; DiskName keeps the spelling on disk, which is
  // needed to open the file again where case matters.
  EXPECT_EQ(Column(rows, &FileListRow::DiskName), (std::vector<std::string>{"ABC.92P", "big.92g", "Note.92T"}));
  EXPECT_EQ(Column(rows, &FileListRow::Comment), (std::vector<std::string>{"My game *", "group", "a note"}));
  EXPECT_EQ(Column(rows, &FileListRow::Type),
            (std::vector<std::string>{"Fargo v1.x program", "Groupfile", "Single (text)"}));
  // The figure is 66 bytes of fixed parts, 16 for each of the two entries, and for each variable
  // its 1020 data bytes plus 8. That makes 2154, shown as 2 kb.
  EXPECT_EQ(rows[1].SizeBytes, static_cast<std::int64_t>(0x42 + 32 + 2 * 1028));
  EXPECT_EQ(rows[1].Size, "2 kb");
  EXPECT_EQ(rows[2].Size, "95 b");
}

// The extension decides what is listed: mem.89b has a proper signature and still stays out.
// Note.9XT shows that the extension is matched without regard to case.
TEST_F(FileListTest, EveryFamilysFilesAreListed) {
  Put("prog.89p", test::Signed(test::SingleFile(0x12, {0, 1, 2}, "ti89"), "**TI89**"));
  Put("Note.9XT", test::Signed(test::SingleFile(0x0B, {0, 1, 0x20, 0, 0xE0}, "plus"), "**TI92P*"));
  Put("all.v2g", test::Signed(test::Ti92File({{"a", 0x0B}, {"b", 0x12}}, {1, 2}, "voyage"), "**TI92P*"));
  Put("game.v2z", test::Signed(test::SingleFile(0x21, {0, 1, 2}, "asm"), "**V200**"));
  Put("mem.89b", test::Signed(test::SingleFile(0x1D, {0, 1, 2}), "**TI89**"));  // no such extension
  const auto rows = List();
  EXPECT_EQ(Column(rows, &FileListRow::FileName),
            (std::vector<std::string>{"all.v2g", "game.v2z", "note.9xt", "prog.89p"}));
  EXPECT_EQ(Column(rows, &FileListRow::Comment), (std::vector<std::string>{"voyage", "asm", "plus", "ti89"}));
  EXPECT_EQ(Column(rows, &FileListRow::Type),
            (std::vector<std::string>{"Groupfile", "Single (assembly program)", "Single (text)", "Single (program)"}));
}

TEST_F(FileListTest, FiltersHiddenAndOddEntries) {
  Put("a.92t", test::SingleFile(0x0B, {1}));
  Put("readme.txt", {'h', 'i'});
  Put("README", {'h', 'i'});          // no extension: never listed
  Put(".hidden.92t", test::SingleFile(0x0B, {1}));
  Put("photo.bmp", {'B', 'M'});
  Put("v1.92p", test::SingleFile(0x12, test::Fargo1Program({}, "one").bytes));
  Put("v2.92p", test::SingleFile(0x12, test::Fargo2Program({}, "two").bytes));
  // A folder whose name ends in a listed extension must not become a row.
  std::filesystem::create_directory(Folder() / "sub.92g");
  // A pipe has to be recognised before it is opened, since opening one for reading blocks until a
  // writer appears and the listing would hang.
  ASSERT_EQ(::mkfifo((Folder() / "pipe.92g").c_str(), 0600), 0);
  // A link to an ordinary file is listed under its own name.
  std::filesystem::create_symlink(Folder() / "a.92t", Folder() / "link.92t");

  struct Case {
    std::string what;
    FileListSettings settings;
    std::vector<std::string> names;
  };
  FileListSettings text_only;
  text_only.ShowExtensions = ".TXT;";
  FileListSettings both;
  both.ShowExtensions = ShowExtensionsFor(true, true);
  FileListSettings lower_case;
  // Extensions match in either case on both sides, so a lower-case list works like the upper-case
  // one that ShowExtensionsFor writes.
  lower_case.ShowExtensions = ".txt;.92t;";
  FileListSettings no_v1;
  // Fargo switches work on the content, not on the extension: v1.92p and v2.92p share .92p, and
  // only the first of them disappears.
  no_v1.ShowFargo1 = false;
  FileListSettings no_fargo;
  no_fargo.ShowFargo1 = no_fargo.ShowFargo2 = false;
  const std::vector<Case> cases{
      {"defaults", {}, {"a.92t", "link.92t", "readme.txt", "v1.92p", "v2.92p"}},
      {"text only", text_only, {"readme.txt"}},
      {"a hand-edited list in lower case", lower_case, {"a.92t", "link.92t", "readme.txt"}},
      {"both", both, {"a.92t", "link.92t", "readme.txt", "v1.92p", "v2.92p"}},
      {"no v1", no_v1, {"a.92t", "link.92t", "readme.txt", "v2.92p"}},
      {"no fargo", no_fargo, {"a.92t", "link.92t", "readme.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Column(List(c.settings), &FileListRow::FileName), c.names);
  }
}

TEST_F(FileListTest, NothingToShowGivesThePlaceholderRow) {
  // The row count must be asserted before rows[0] is touched. ASSERT_EQ returns from this lambda
  // alone, so a failure in one call does not skip the later ones.
  const auto check = [](const std::vector<FileListRow>& rows) {
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].FileName, "(no files to show)");
    EXPECT_TRUE(rows[0].Placeholder);
    EXPECT_EQ(rows[0].Comment, "");
    EXPECT_EQ(rows[0].Type, "");
  };
  check(List());
  Put("notes.doc", {'x'});
  check(List());
  // A missing folder and an empty path are treated like an empty folder, not as errors.
  check(ListFiles(Folder() / "missing", {}, ListTypeNames()));
  check(ListFiles("", {}, ListTypeNames()));
}

TEST_F(FileListTest, ADamagedFileIsShownAsSuchAndTheRestIsListed) {
  // Long enough to be a TI-92 file but without its entry count byte.
  auto header = test::Ti92File({}, {});
  header.resize(0x3A);
  Put("short.92g", header);
  Put("a.92t", test::SingleFile(0x0B, {1}));
  const auto rows = List();
  EXPECT_EQ(Column(rows, &FileListRow::FileName), (std::vector<std::string>{"a.92t", "short.92g"}));
  ASSERT_EQ(rows.size(), 2u);
  // The error is caught for each file, so the row stays, with the fixed type text and the error
  // message as its comment. It is a real row, not a placeholder.
  EXPECT_EQ(rows[1].Type, kUnreadableFileType);
  EXPECT_NE(rows[1].Comment.find("short.92g"), std::string::npos) << rows[1].Comment;
  EXPECT_FALSE(rows[1].Placeholder);
}

TEST_F(FileListTest, AFolderThatCannotBeReadIsAnErrorNotAnEmptyList) {
  Put("a.92t", test::SingleFile(0x0B, {1}));
  // The path exists but is a file, so unlike a missing folder it has to be reported.
  EXPECT_THROW(ListFiles(Folder() / "a.92t", {}, ListTypeNames()), EFOpenError);
}

TEST_F(FileListTest, StatusTellsWhatIsGoingOn) {
  std::vector<std::string> status;
  ListFiles(Folder(), {}, ListTypeNames(), kSortByName, [&](const std::string& text) { status.push_back(text); });
  // The closing "(none)" clears the message; without it "Listing directory" would stay on show
  // after the work is done.
  EXPECT_EQ(status, (std::vector<std::string>{"Listing directory", "(none)"}));
}

TEST_F(FileListTest, SortsAscendingByEachColumn) {
  Put("c.92t", test::SingleFile(0x0B, test::FileBytes(10, 1), "Beta"));
  // With no entries the 3000 data bytes are not written, and the file is just 66 bytes long. That
  // is why it comes before c and d, at 100 bytes each, when sorted by size.
  Put("a.92g", test::Ti92File({}, test::FileBytes(3000, 1), "alpha"));
  Put("b.92p", test::SingleFile(0x12, test::FileBytes(2000, 1), "Alpha"));
  Put("d.92t", test::SingleFile(0x0B, test::FileBytes(10, 1), "Beta"));
  using Names4 = std::vector<std::string>;
  // c and d have the same comment, type and size, so three of the four columns also check that
  // ties stay in name order.
  const std::vector<std::pair<int, Names4>> cases{
      {kSortByName, {"a.92g", "b.92p", "c.92t", "d.92t"}},
      {kSortByComment, {"b.92p", "c.92t", "d.92t", "a.92g"}},  // case-sensitive: "Alpha" < "Beta" < "alpha"
      {kSortByType, {"a.92g", "b.92p", "c.92t", "d.92t"}},
      {kSortBySize, {"a.92g", "c.92t", "d.92t", "b.92p"}},  // a group with no entries is the smallest
  };
  for (const auto& [column, names] : cases) {
    SCOPED_TRACE(column);
    auto rows = List({}, column);
    EXPECT_EQ(Column(rows, &FileListRow::FileName), names);
    // A second click on the same header keeps the order.
    SortFileList(rows, column);
    EXPECT_EQ(Column(rows, &FileListRow::FileName), names);
  }
  auto rows = List({}, kSortByComment);
  int sort_column = kSortByComment;
  // The clicked column is also written back to sort_column, so that a later refresh can sort in
  // the same way.
  FileListColumnClick(rows, kSortBySize, sort_column);
  EXPECT_EQ(sort_column, kSortBySize);
  EXPECT_EQ(Column(rows, &FileListRow::FileName), (Names4{"a.92g", "c.92t", "d.92t", "b.92p"}));
}

// There is no zero for equal rows. Equal comments give -1 in both directions, and a row compared
// with itself gives -1 as well, so a caller must test for 1 and must not take -1 to mean
// "smaller".
TEST(FileListCompare, GreaterGivesOneEverythingElseMinusOne) {
  FileListRow small{"b", "b", "x", "Groupfile", "1 b", 1, false};
  FileListRow large{"a", "a", "x", "Groupfile", "9 b", 9, false};
  EXPECT_EQ(FileListCompare(large, small, kSortBySize), 1);
  EXPECT_EQ(FileListCompare(small, large, kSortBySize), -1);
  EXPECT_EQ(FileListCompare(small, large, kSortByName), 1);
  EXPECT_EQ(FileListCompare(small, large, kSortByComment), -1);
  EXPECT_EQ(FileListCompare(large, small, kSortByComment), -1);
  EXPECT_EQ(FileListCompare(small, small, kSortByType), -1);
}

// The history keeps five places. Picking an item moves it to the front and leaves the others in
// their order; an index outside the list, here 9, changes nothing. A newly chosen folder goes in
// front and pushes out the last one, /4/.
TEST(FolderHistory, PickAndBrowseMoves) {
  const FolderHistory history{"/0/", "/1/", "/2/", "/3/", "/4/"};
  EXPECT_EQ(HistoryWithPickedFirst(history, 0), history);
  EXPECT_EQ(HistoryWithPickedFirst(history, 2), (FolderHistory{"/2/", "/0/", "/1/", "/3/", "/4/"}));
  EXPECT_EQ(HistoryWithPickedFirst(history, 4), (FolderHistory{"/4/", "/0/", "/1/", "/2/", "/3/"}));
  EXPECT_EQ(HistoryWithPickedFirst(history, 9), history);
  EXPECT_EQ(HistoryWithChosenFirst(history, "/new/"), (FolderHistory{"/new/", "/0/", "/1/", "/2/", "/3/"}));
}

TEST(FileListSettingsStore, DefaultsAndStoredValues) {
  test::ScratchDir dir;
  IniStore store(std::filesystem::path(dir.path()) / "v.ini");
  const auto defaults = LoadFileListSettings(store);
  // Text files are shown by default, as the dialog's check box says.
  EXPECT_EQ(defaults.ShowExtensions, ShowExtensionsFor(defaults.ShowTi92Files, defaults.ShowTextFiles));
  EXPECT_EQ(defaults.ShowExtensions, std::string(kFamilyShowExtensions) + ".TXT;");
  EXPECT_TRUE(defaults.ShowFargo1 && defaults.ShowFargo2 && defaults.ShowTi92Files && defaults.ShowTextFiles);
  // With nothing stored, the folder passed in takes the first place and the other four stay empty.
  EXPECT_EQ(LoadFolderHistory(store, "/own/"), (FolderHistory{"/own/", "", "", "", ""}));

  FileListSettings changed{".TXT;", false, true, false, true};
  SaveFileListSettings(store, changed);
  SaveFolderHistory(store, {"/a/", "/b/", "", "", "/e/"});
  store.Save();
  // Opening a second store on the same file shows that the values reached the disk and are not
  // just held in memory by the first.
  const IniStore again(store.File());
  const auto read = LoadFileListSettings(again);
  EXPECT_EQ(read.ShowExtensions, ".TXT;");
  EXPECT_FALSE(read.ShowFargo1);
  EXPECT_TRUE(read.ShowFargo2);
  EXPECT_FALSE(read.ShowTi92Files);
  // The key's odd spelling is part of the stored format; correcting it would make existing
  // settings unreadable. History items are numbered from 1, so the fifth is #5.
  EXPECT_EQ(again.ReadString("Settings", "Show Extenstionsstring", ""), ".TXT;");
  EXPECT_EQ(again.ReadString("Last", "Last directory history item #5", ""), "/e/");
  EXPECT_EQ(LoadFolderHistory(again, "/own/"), (FolderHistory{"/a/", "/b/", "", "", "/e/"}));
}

TEST(ShowExtensionsFor, CheckBoxes) {
  // The TI-92's list as it always was, then every other family's extension and nothing else.
  const std::string families = ShowExtensionsFor(true, false);
  // Fourteen extensions of five characters each, dot and semicolon included, make the 70.
  EXPECT_EQ(families.substr(0, 70), ".92G;.92E;.92L;.92M;.92C;.92T;.92S;.92D;.92A;.92I;.92P;.92F;.92X;.92B;");
  std::string expected;
  for (const FileFamily family : kFileFamilies) {
    for (const FamilyFileType& type : FamilyFileTypes(family)) {
      std::string upper = "." + type.extension + ";";
      // toupper is undefined for negative values, which a plain char can have, hence the cast to
      // unsigned char first.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      expected += upper;
    }
  }
  // Comparing the whole string fixes the order of families and types too, and an extra or repeated
  // extension would fail here.
  EXPECT_EQ(families, expected);
  EXPECT_EQ(ShowExtensionsFor(true, true), families + ".TXT;");
  EXPECT_EQ(ShowExtensionsFor(false, true), ".TXT;");
  EXPECT_EQ(ShowExtensionsFor(false, false), "");
}

TEST_F(FileListTest, PanelForNoFileSaysFileNotFound) {
  const auto rows = List();  // the placeholder
  // No selection and a selected placeholder row must look the same: neither stands for a file, so
  // there is no total size either.
  for (const auto& selected : {std::vector<std::size_t>{}, std::vector<std::size_t>{0}}) {
    const auto panel = FileListClick(Folder(), rows, selected, ListTypeNames());
    EXPECT_EQ(panel.FileInfoLine, "File not found!");
    EXPECT_EQ(panel.TypeLine, "-");
    EXPECT_EQ(panel.FullComment, "");
    EXPECT_FALSE(panel.ShowIncludedVariables);
    EXPECT_FALSE(panel.ShowRequiredLibraries);
    EXPECT_FALSE(panel.TotSize.has_value());
  }
  // A row whose file went away since the listing.
  Put("gone.92t", test::SingleFile(0x0B, {1}));
  const auto listed = List();
  // Removing the file after listing leaves a stale row. The click must look at the disk again and
  // not trust what the row says.
  std::filesystem::remove(Folder() / "gone.92t");
  EXPECT_EQ(FileListClick(Folder(), listed, {0}, ListTypeNames()).FileInfoLine, "File not found!");
}

TEST_F(FileListTest, PanelForAFargoProgram) {
  Put("Game.92p", test::SingleFile(0x12, test::Fargo1Program({"util", "flib"}, "My game").bytes, "c"));
  Put("GAME.TXT", {'r', 'e', 'a', 'd'});
  Put("game.bmp", {'B', 'M'});
  const auto rows = List();
  // Row 0 is the program: game.92p sorts before game.txt, and the picture is not listed.
  const auto panel = FileListClick(Folder(), rows, {0}, ListTypeNames());
  EXPECT_EQ(panel.FileInfoLine, "File info of game.92p");
  EXPECT_EQ(panel.TypeLine, "Fargo v1.x program");
  // The full text is the Fargo description with a prefix, not the header comment "c", and it is
  // read-only here, while the plain group in the next test has an editable comment.
  EXPECT_EQ(panel.FullComment, "Fargo: My game");
  EXPECT_TRUE(panel.CommentReadOnly);
  EXPECT_TRUE(panel.ShowRequiredLibraries);
  EXPECT_EQ(panel.RequiredLibraries, "util, flib");
  ASSERT_TRUE(panel.ShowIncludedVariables);
  EXPECT_EQ(panel.IncludedVariables, (std::vector<IncludedVariable>{{"main\\var", "program", 0x12}}));
  // Companions are found by the same base name in any case, Game against GAME and game, and are
  // returned with their spelling on disk.
  EXPECT_EQ(panel.CompanionText, Folder() / "GAME.TXT");
  EXPECT_EQ(panel.CompanionPicture, Folder() / "game.bmp");
}

TEST_F(FileListTest, PanelForTextGroupAndUnknownFiles) {
  Put("n.txt", {'h', 'i'});
  Put("g.92g", test::Ti92File({{"a", 0x0B}, {"b", 0x12}}, {1}, "grp"));
  Put("u.92g", test::SingleFile(0x20, {1}, "odd"));
  FileListSettings all;
  all.ShowExtensions = ShowExtensionsFor(true, true);
  const auto rows = List(all);
  // The clicks below use fixed row numbers, so a wrong order has to stop the test here.
  ASSERT_EQ(Column(rows, &FileListRow::FileName), (std::vector<std::string>{"g.92g", "n.txt", "u.92g"}));

  const auto group = FileListClick(Folder(), rows, {0}, ListTypeNames());
  EXPECT_EQ(group.TypeLine, "Groupfile");
  EXPECT_EQ(group.FullComment, "grp");
  EXPECT_FALSE(group.CommentReadOnly);
  EXPECT_EQ(group.IncludedVariables.size(), 2u);
  EXPECT_FALSE(group.ShowRequiredLibraries);
  EXPECT_FALSE(group.CompanionText.has_value());

  const auto text = FileListClick(Folder(), rows, {1}, ListTypeNames());
  EXPECT_EQ(text.TypeLine, "Textfile");
  // For a text file the comment box holds the text itself.
  EXPECT_EQ(text.FullComment, "hi");
  EXPECT_FALSE(text.ShowIncludedVariables);
  // The text file is its own companion.
  EXPECT_EQ(text.CompanionText, Folder() / "n.txt");

  const auto unknown = FileListClick(Folder(), rows, {2}, ListTypeNames());
  EXPECT_EQ(unknown.TypeLine, "unknown");
  // The file's kind is plain "unknown", but the variable list still gives the type's code, so the
  // user can see what was found.
  EXPECT_EQ(unknown.IncludedVariables, (std::vector<IncludedVariable>{{"main\\var", "unknown (0x20)", 0x20}}));
}

TEST_F(FileListTest, TotalSizeOfTheSelection) {
  Put("a.txt", test::FileBytes(100, 'a'));
  Put("b.txt", test::FileBytes(2000, 'b'));
  Put("c.txt", test::FileBytes(3000, 'c'));
  FileListSettings text;
  text.ShowExtensions = ".TXT;";
  const auto rows = List(text);
  // The bytes are added first and converted once: 100 + 2000 + 3000 = 5100, which is 4 kb.
  // Converting each file first would give 0 + 1 + 2 = 3. The number after # is the count of
  // selected rows.
  EXPECT_EQ(FileListClick(Folder(), rows, {0, 1, 2}, ListTypeNames()).TotSize, "4 kb (#3)");
  EXPECT_EQ(FileListClick(Folder(), rows, {2}, ListTypeNames()).TotSize, "2 kb (#1)");
}

// Needs a file system that tells upper from lower case; elsewhere the two writes would hit one
// file.
TEST_F(FileListTest, NamesDifferingInCaseEachFindTheirOwnFile) {
  Put("ABC.92t", test::SingleFile(0x0B, {1}, "upper"));
  Put("abc.92t", test::SingleFile(0x0B, {1}, "lower"));
  const auto rows = List();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].FileName, rows[1].FileName);
  std::vector<std::string> comments;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    comments.push_back(FileListClick(Folder(), rows, {i}, ListTypeNames()).FullComment);
    // Both rows display abc.92t, so the click must go by DiskName. Looking the file up by its
    // displayed name would give "lower" twice.
    EXPECT_EQ(comments.back(), rows[i].Comment);
  }
  // The order of two rows with equal names is not fixed, so the comments are sorted before they
  // are compared.
  std::sort(comments.begin(), comments.end());
  EXPECT_EQ(comments, (std::vector<std::string>{"lower", "upper"}));
}

TEST(LayoutInfoPanel, Figures) {
  struct Case {
    int window;
    int panel, frame, list, name_column, type_column;
  };
  // Windows of 300 and 550 give the same figures, so the panel stops shrinking at a minimum width.
  // The list is two units narrower than the frame in each case, and the two columns together are
  // narrower than the list: 78 + 49 = 127 of 142.
  const std::vector<Case> cases{
      {638, 156, 144, 142, 78, 49},
      {550, 135, 124, 122, 67, 42},
      {300, 135, 124, 122, 67, 42},
      {1000, 245, 225, 223, 122, 78},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    const auto layout = LayoutInfoPanel(c.window);
    EXPECT_EQ(layout.PanelWidth, c.panel);
    EXPECT_EQ(layout.FrameWidth, c.frame);
    EXPECT_EQ(layout.CommentWidth, c.frame - 2);
    EXPECT_EQ(layout.IncVarListWidth, c.list);
    EXPECT_EQ(layout.LibrariesWidth, c.frame - 2);
    EXPECT_EQ(layout.NameColumnWidth, c.name_column);
    EXPECT_EQ(layout.TypeColumnWidth, c.type_column);
  }
}

}  // namespace
}  // namespace vantora
