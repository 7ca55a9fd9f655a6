// The file classifier: kinds, comments, Fargo tables (sound, damaged and hostile), the
// included variables and the size texts.
#include "files/file_info.h"

#include <gtest/gtest.h>

#include <optional>

#include "files/classify_fixtures.h"
#include "files/file_errors.h"
#include "support/child_process.h"

namespace vantora {
namespace {

using test::FileBytes;
using test::Ti92File;

// Writes small calculator files into a scratch folder, runs the classifier over them and checks
// the record it fills in. The usual path is that a fixture builder returns the bytes, Write stores
// them under a chosen name, and Read hands that path to ReadFileInfo and returns the record. The
// file name matters as much as the bytes, because the extension takes part in choosing the kind
// and the family. ListIncludedVariables, FileKindText and SizeText are checked alongside, and the
// small type table built here supplies names to the first two. Types missing from that table show
// what is printed when no name is given.
TypeNameTable Names() {
  TypeNameTable names;
  names[0x00] = "expression";
  names[0x0B] = "text";
  names[0x12] = "program";
  names[0x1D] = "backup";
  names[0x1F] = "folder";
  return names;
}

// GoogleTest builds a new fixture object for each test, so dir_ is not carried over from one test
// to the next.
class FileInfoTest : public ::testing::Test {
 protected:
  // Loops that reuse one name, such as f.92p or g.92g, need each write to replace what the
  // previous round left.
  std::filesystem::path Write(const std::string& name, const FileBytes& bytes) {
    const auto path = std::filesystem::path(dir_.path()) / name;
    test::WriteBytes(path, bytes);
    return path;
  }
  // Whether the filter keeps the file is the return value of ReadFileInfo, separate from the
  // record, so it leaves through the optional result pointer. An exception passes straight through
  // and leaves *result unset.
  VariableFileType Read(const std::string& name, const FileBytes& bytes, bool* result = nullptr,
                        FargoFilter filter = {}) {
    VariableFileType info;
    info.FileName = Write(name, bytes);
    const bool kept = ReadFileInfo(info, filter);
    if (result != nullptr) *result = kept;
    return info;
  }
  test::ScratchDir dir_;
};

// Copies the characters without a closing zero, so the file size equals the string length.
FileBytes Text(const std::string& text) { return FileBytes(text.begin(), text.end()); }

TEST_F(FileInfoTest, EveryKindWithItsCommentAndText) {
  // A correct signature on a file of just 52 bytes. Under .92p that is too short to be accepted,
  // and under .txt the extension makes it text whatever it starts with.
  FileBytes fifty_two = Text("**TI92**");
  fifty_two.resize(52, 'x');
  // The reverse case: 60 bytes are long enough, but the signature is wrong.
  FileBytes not_signed = Text("**TI93**");
  not_signed.resize(60, 'x');
  const std::string forty(40, 'a');
  struct Case {
    std::string name;
    FileBytes bytes;
    std::uint8_t kind;
    std::string comment;
    std::string text;
    std::int32_t entries;
  };
  // A single file's kind is 100 plus its type byte: 0x0B gives 111 and 0x1D gives 129. Type 0x01
  // is in range but has no name in the table, hence "Single ()", while 0x20 is out of range and
  // reads "unknown". A text file's comment is its first 30 characters, with "..." added only when
  // more follow, so 30 letters stay bare and 40 are cut. For sig.txt that means the 8 signature
  // characters plus 22 of the filler.
  const std::vector<Case> cases{
      {"notes.txt", Text("hello\r\nworld"), fkText, "hello\r\nworld", "Textfile", 0},
      {"LONG.TxT", Text(forty), fkText, std::string(30, 'a') + "...", "Textfile", 0},
      {"exact.txt", Text(std::string(30, 'b')), fkText, std::string(30, 'b'), "Textfile", 0},
      {"empty.txt", {}, fkText, "", "Textfile", 0},
      {"sig.txt", fifty_two, fkText, "**TI92**" + std::string(22, 'x') + "...", "Textfile", 0},
      {"sig.92p", fifty_two, fkUnrecognized, "(corrupted)", "-", 0},
      {"other.92p", not_signed, fkUnrecognized, "(corrupted)", "-", 0},
      {"photo.bmp", Text("BM...."), fkUnrecognized, "(corrupted)", "-", 0},
      {"empty.92g", Ti92File({}, {}, "nothing"), fkGroup, "nothing", "Groupfile", 0},
      {"two.92g", Ti92File({{"a", 0x0B}, {"b", 0x00}}, {0, 1, 2, 3}, "pair"), fkGroup, "pair", "Groupfile", 2},
      {"t.92t", test::SingleFile(0x0B, {0, 1, 0x20, 'h', 'i', 0, 0xE0}, "a text"), 111, "a text", "Single (text)",
       1},
      {"b.92b", test::SingleFile(0x1D, FileBytes(40, 7), "backup"), 129, "backup", "Single (backup)", 1},
      {"n.92g", test::SingleFile(0x01, FileBytes(8, 1)), 101, "", "Single ()", 1},
      {"u.92g", test::SingleFile(0x20, FileBytes(8, 1)), 132, "", "unknown", 1},
      {"lib.92p", test::SingleFile(0x12, {0, 'L', 0, 0, 0, 0, 0, 0}, "flib"), fkFargo1Library, "flib",
       "Fargo v1.x library", 1},
      {"dll.92p", test::SingleFile(0x12, {0, 0, 'E', 'X', 'E', 0, 'D', 'L', 'L', 0, 0}, "v2 lib"), fkFargo2Library, "v2 lib",
       "Fargo v2.x library", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool kept = false;
    const auto info = Read(c.name, c.bytes, &kept);
    EXPECT_TRUE(kept);
    EXPECT_EQ(info.Kind, c.kind);
    EXPECT_EQ(info.Comment, c.comment);
    EXPECT_EQ(FileKindText(info.Kind, Names()), c.text);
    EXPECT_EQ(info.EntryCount, c.entries);
    // The size is that of the whole file on disk, header and checksum included, not that of the
    // variable's data.
    EXPECT_EQ(info.FileSize, static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_TRUE(info.Description.empty());
    EXPECT_EQ(info.LibraryCount, 0);
  }
}

TEST_F(FileInfoTest, FlashFamilyFilesWithTheirKindsAndFamilies) {
  using test::Signed;
  using test::SingleFile;
  // Looks like a Fargo v1.x program on a TI-92; Fargo is the TI-92's alone.
  const FileBytes fargo_like{0, 'P', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The family is optional because a text file belongs to none, even when its first characters are
  // a signature.
  struct Case {
    std::string name;
    FileBytes bytes;
    std::uint8_t kind;
    std::optional<FileFamily> family;
    std::string text;
  };
  // The same signature gives two families here: **TI92P* is the TI-92 Plus under .9xt and the
  // Voyage 200 under .v2g. The type names for 0x21 and 0x1C do not come from Names(), which has no
  // entry for either.
  const std::vector<Case> cases{
      {"prog.89p", Signed(SingleFile(0x12, {0, 1, 2}), "**TI89**"), fkSingle + 0x12, FileFamily::Ti89,
       "Single (program)"},
      {"game.89z", Signed(SingleFile(0x21, {0, 1, 2}), "**TI89**"), fkSingle + 0x21, FileFamily::Ti89,
       "Single (assembly program)"},
      {"misc.9xy", Signed(SingleFile(0x1C, {0, 1, 2}), "**TI92P*"), fkSingle + 0x1C, FileFamily::Ti92Plus,
       "Single (other)"},
      {"note.9xt", Signed(SingleFile(0x0B, {0, 1, 2}), "**TI92P*"), fkSingle + 0x0B, FileFamily::Ti92Plus,
       "Single (text)"},
      {"all.v2g", Signed(Ti92File({{"a", 0x0B}, {"b", 0x21}}, {1, 2}), "**TI92P*"), fkGroup, FileFamily::Voyage200,
       "Groupfile"},
      {"old.v2t", Signed(SingleFile(0x0B, {0, 1, 2}), "**V200**"), fkSingle + 0x0B, FileFamily::Voyage200,
       "Single (text)"},
      // The signature decides; only a shared one is narrowed by the extension.
      {"odd.92t", Signed(SingleFile(0x0B, {0, 1, 2}), "**TI89**"), fkSingle + 0x0B, FileFamily::Ti89,
       "Single (text)"},
      {"fargo.89p", Signed(SingleFile(0x12, fargo_like), "**TI89**"), fkSingle + 0x12, FileFamily::Ti89,
       "Single (program)"},
      {"fargo.92p", SingleFile(0x12, fargo_like), fkFargo1Program, FileFamily::Ti92, "Fargo v1.x program"},
      {"plain.txt", Text("**TI89** is not enough"), fkText, std::nullopt, "Textfile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto info = Read(c.name, c.bytes);
    EXPECT_EQ(info.Kind, c.kind);
    EXPECT_EQ(info.Family, c.family);
    EXPECT_EQ(FileKindText(info.Kind, Names()), c.text);
  }
}

// The extension starts at the last dot, keeps its case and is cut before the kind is chosen, so
// .txt2 counts as text. A name that is nothing but ".txt" has an extension too, unlike in
// std::filesystem, where it would be a stem.
TEST_F(FileInfoTest, ExtensionIsCutToThreeCharacters) {
  const auto info = Read("readme.txt2", Text("x"));
  EXPECT_EQ(info.Extension, "txt");
  EXPECT_EQ(info.Kind, fkText);
  EXPECT_EQ(Read("noext", Text("x")).Extension, "");
  EXPECT_EQ(Read(".txt", Text("x")).Kind, fkText);
  EXPECT_EQ(Read("a.b.TXT", Text("x")).Extension, "TXT");
}

TEST_F(FileInfoTest, CommentStopsAtZeroAndIsAtMost34Characters) {
  const std::string full(34, 'c');
  // Forty characters go in, 34 of them c, so a z in the result would mean the limit was passed.
  auto bytes = Ti92File({}, {}, full + "zzzzzz");
  EXPECT_EQ(Read("full.92g", bytes).Comment, full);
}

TEST_F(FileInfoTest, Fargo1ProgramLibrariesAndDescription) {
  // Both end bytes must give the same result; a reader that knew only the zero would run on past
  // 0x81.
  for (const std::uint8_t end : {std::uint8_t{0x00}, std::uint8_t{0x81}}) {
    SCOPED_TRACE(static_cast<int>(end));
    const auto data = test::Fargo1Program({"util", "flib"}, "My game", end);
    const auto info = Read("game.92p", test::SingleFile(0x12, data.bytes, "comment"));
    EXPECT_EQ(info.Kind, fkFargo1Program);
    EXPECT_EQ(FileKindText(info.Kind, Names()), "Fargo v1.x program");
    EXPECT_EQ(info.LibraryCount, 2);
    EXPECT_EQ(info.Libraries, (std::vector<std::string>{"util", "flib"}));
    // Description comes from the program's own data and Comment from the file header, so neither
    // may overwrite the other.
    EXPECT_EQ(info.Description, "My game");
    EXPECT_EQ(info.Comment, "comment");
  }
}

// The Fargo 2 counterpart of the test above. A count taken from the wrong half of the big-endian
// word would not give the two names expected here.
TEST_F(FileInfoTest, Fargo2ProgramUsesTheLowByteOfItsCountWord) {
  const auto data = test::Fargo2Program({"graphlib", "userlib"}, "Tetris");
  const auto info = Read("tetris.92p", test::SingleFile(0x12, data.bytes));
  EXPECT_EQ(info.Kind, fkFargo2Program);
  EXPECT_EQ(info.Libraries, (std::vector<std::string>{"graphlib", "userlib"}));
  EXPECT_EQ(info.LibraryCount, 2);
  EXPECT_EQ(info.Description, "Tetris");
}

TEST_F(FileInfoTest, MoreThanTenLibrariesAreAllKept) {
  std::vector<std::string> libraries;
  // Forty names are well past ten, so a fixed table of ten would lose or overwrite entries. The
  // description is checked as well, since it must still be found after a long library table.
  for (int i = 0; i < 40; ++i) libraries.push_back("lib" + std::to_string(i));
  const auto info1 = Read("many1.92p", test::SingleFile(0x12, test::Fargo1Program(libraries, "d1").bytes));
  EXPECT_EQ(info1.Libraries, libraries);
  EXPECT_EQ(info1.LibraryCount, 40);
  EXPECT_EQ(info1.Description, "d1");
  const auto info2 = Read("many2.92p", test::SingleFile(0x12, test::Fargo2Program(libraries, "d2").bytes));
  EXPECT_EQ(info2.Libraries, libraries);
  EXPECT_EQ(info2.Description, "d2");
}

// Damage inside a Fargo table does not throw. The kind stays, names read before the damage stay,
// the description is empty and "**" is added to the header comment, so "hi" becomes "hi**". Each
// case breaks a different offset or count, to stop the reader at a different stage.
TEST_F(FileInfoTest, DamagedFargoTablesKeepWhatWasReadAndMarkTheComment) {
  struct Case {
    std::string name;
    test::FargoData data;
    std::uint8_t kind;
    std::vector<std::string> libraries;
    std::string description;
  };
  auto table_outside = test::Fargo1Program({"util"}, "d");
  // The word at 94 locates the library table, counted from offset 89. 0xFFF0 therefore points at
  // 65609, far past the end of this small file.
  table_outside.BeWord(94, 0xFFF0);
  auto description_outside = test::Fargo1Program({"util", "flib"}, "d");
  // The word at 100 locates the description. The library table is intact, so both names must
  // survive the failure that follows.
  description_outside.BeWord(100, 0xFFFF);
  // 255 names declared, two present, then the file ends without another terminator.
  auto count_too_big = test::Fargo1Program({"util", "flib"}, "d");
  // The count byte sits at 120 and the names follow it: util takes 121 to 124 with its zero at
  // 125, flib 126 to 129 with its zero at 130. Filling from 131 leaves those two whole and gives
  // the third name no end.
  count_too_big.Byte(120, 255);
  for (std::size_t i = 131 - test::kDataStart; i < count_too_big.bytes.size(); ++i) count_too_big.bytes[i] = 'x';
  auto v2_table_outside = test::Fargo2Program({"a"}, "d");
  // With the table out of reach there is no name to keep, so the library list is empty.
  v2_table_outside.BeWord(104, 0xFFFE);
  auto v2_names_outside = test::Fargo2Program({"a", "b"}, "d");
  v2_names_outside.BeWord(142, 0xF000);
  std::vector<Case> cases{
      {"table.92p", table_outside, fkFargo1Program, {}, ""},
      {"desc.92p", description_outside, fkFargo1Program, {"util", "flib"}, ""},
      {"count.92p", count_too_big, fkFargo1Program, {"util", "flib"}, ""},
      {"v2table.92p", v2_table_outside, fkFargo2Program, {}, ""},
      {"v2names.92p", v2_names_outside, fkFargo2Program, {}, ""},
  };
  // A description that ends only far beyond what Fargo offsets reach.
  auto unended = test::Fargo1Program({"util"}, "d");
  // A 16-bit offset counted from 88 reaches 65623 at most, while the closing zero set below lies
  // beyond 200000. The search for the end has to give up before it gets there, and the description
  // stays empty instead of becoming a huge text.
  unended.bytes.resize(200000, 'x');
  unended.Byte(200 + 1, 'x');
  unended.bytes.back() = 0;
  cases.push_back({"unended.92p", unended, fkFargo1Program, {"util"}, ""});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool kept = false;
    auto bytes = test::SingleFile(0x12, c.data.bytes, "hi");
    // The checksum could end a name by chance.
    bytes[bytes.size() - 1] = bytes[bytes.size() - 2] = 'x';
    const auto info = Read(c.name, bytes, &kept);
    EXPECT_TRUE(kept);
    EXPECT_EQ(info.Comment, "hi**");
    EXPECT_EQ(info.Kind, c.kind);
    EXPECT_EQ(info.Libraries, c.libraries);
    // LibraryCount must be the number of names really read, not the declared one: 2 in the
    // count.92p case, where the file claims 255.
    EXPECT_EQ(static_cast<std::size_t>(info.LibraryCount), c.libraries.size());
    EXPECT_EQ(info.Description, c.description);
  }
}

TEST_F(FileInfoTest, ShortSingleFilesAreReadOnlyAsFarAsTheyMatch) {
  // 91 bytes: a one-byte variable. Byte 89 exists; nothing at 90 starts "EXE".
  const auto tiny = Read("tiny.92e", test::SingleFile(0x00, {0x2A}, "one"));
  EXPECT_EQ(tiny.FileSize, 91);
  EXPECT_EQ(tiny.Comment, "one");
  // Type 0x00 is the lowest, so its kind is exactly 100.
  EXPECT_EQ(tiny.Kind, 100);
  // The data ends in the middle of "EXE": the read past the end marks the comment.
  auto cut = test::SingleFile(0x12, {0, 0, 'E'}, "cut");
  // The variable's data starts at 88, which puts the E at 90. Cutting to 91 bytes drops the
  // checksum and makes that E the last byte, so the comparison with "EXE" runs off the end.
  cut.resize(91);
  const auto info = Read("cut.92p", cut);
  EXPECT_EQ(info.Comment, "cut**");
  EXPECT_EQ(info.Kind, 100 + 0x12);
}

// The two filter switches stand for Fargo 1 and Fargo 2, in that order. A Fargo 1 library obeys
// the same switch as a program, and an ordinary program is kept even with both off.
TEST_F(FileInfoTest, SwitchedOffFamiliesAreClassifiedButNotKept) {
  const auto v1 = test::SingleFile(0x12, test::Fargo1Program({"util"}, "d").bytes);
  const auto v1lib = test::SingleFile(0x12, {0, 'L', 0, 0});
  const auto v2 = test::SingleFile(0x12, test::Fargo2Program({"a"}, "d").bytes);
  const auto plain = test::SingleFile(0x12, {0, 0, 0, 0});
  struct Case {
    FileBytes bytes;
    FargoFilter filter;
    bool kept;
  };
  const std::vector<Case> cases{
      {v1, {false, true}, false},  {v1lib, {false, true}, false}, {v1, {true, false}, true},
      {v2, {true, false}, false},  {v2, {false, true}, true},      {plain, {false, false}, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    bool kept = true;
    const auto info = Read("f.92p", cases[i].bytes, &kept, cases[i].filter);
    EXPECT_EQ(kept, cases[i].kept);
  }
}

TEST_F(FileInfoTest, UnreadableAndTooShortFilesThrow) {
  VariableFileType missing;
  missing.FileName = std::filesystem::path(dir_.path()) / "missing.92p";
  EXPECT_THROW(ReadFileInfo(missing), EFOpenError);
  // A folder exists but is no readable file, and it must fail in the same way as a missing one.
  VariableFileType folder;
  folder.FileName = dir_.path();
  EXPECT_THROW(ReadFileInfo(folder), EFOpenError);
  // Long enough to be a TI-92 file, too short to hold the entry count byte at 0x3A.
  auto header = Ti92File({}, {});
  // This leaves bytes 0 to 0x39, so the first byte of the count is the first one missing. The file
  // opens, which is why the error is EInOutError and not EFOpenError.
  header.resize(0x3A);
  VariableFileType short_file;
  short_file.FileName = Write("short.92g", header);
  EXPECT_THROW(ReadFileInfo(short_file), EInOutError);
}

TEST_F(FileInfoTest, LargeFileReadsFarOffsets) {
  // A 70,000-byte Fargo program whose description lies near the end of the word's reach.
  test::FargoData data(70000);
  data.Byte(89, 'P');
  data.BeWord(94, 120 - 89);
  data.Byte(120, 1);
  data.Text(121, "far");
  data.Byte(124, 0);
  // The largest offset a word can hold, counted from 88, puts the description at 65623. Arithmetic
  // done in 16 bits would wrap around and miss it.
  data.BeWord(100, 0xFFFF);
  data.Text(0xFFFF + 88, "end");
  data.Byte(0xFFFF + 88 + 3, 0x81);
  const auto info = Read("big.92p", test::SingleFile(0x12, data.bytes));
  EXPECT_EQ(info.FileSize, static_cast<std::int64_t>(0x52 + 8 + 70000));
  EXPECT_EQ(info.Description, "end");
  EXPECT_EQ(info.Libraries, std::vector<std::string>{"far"});
}

// A kind from 100 up is looked up by its type, kind minus 100. Type 0x1E (130) is in range without
// a name and gives empty brackets. A folder (131) is "unknown" although Names() has a name for it,
// because a folder entry is no variable of its own.
TEST(FileKindText, CodesAndTypeRange) {
  const auto names = Names();
  EXPECT_EQ(FileKindText(100, names), "Single (expression)");
  EXPECT_EQ(FileKindText(130, names), "Single ()");
  EXPECT_EQ(FileKindText(128, names), "Single (other)");
  EXPECT_EQ(FileKindText(133, names), "Single (assembly program)");
  EXPECT_EQ(FileKindText(137, names), "Single (certificate)");
  EXPECT_EQ(FileKindText(138, names), "unknown");
  EXPECT_EQ(FileKindText(131, names), "unknown");
  EXPECT_EQ(FileKindText(255, names), "unknown");
  EXPECT_EQ(FileKindText(2, names), "Flash application");
  EXPECT_EQ(FileKindText(3, names), "Operating system");
  EXPECT_EQ(FileKindText(4, names), "Certificate");
  EXPECT_EQ(FileKindText(5, names), "unknown");
  EXPECT_EQ(FileKindText(94, names), "unknown");
}

TEST_F(FileInfoTest, IncludedVariables) {
  const auto names = Names();
  using V = std::vector<IncludedVariable>;
  const auto group = Write("g.92g", Ti92File({{"a", 0x0B}, {"b", 0x12}}, {1, 2}));
  EXPECT_EQ(ListIncludedVariables(group, names), (V{{"a", "text", 0x0B}, {"b", "program", 0x12}}));
  // A folder entry is not listed itself; it becomes the prefix of the names after it until the
  // next folder. The folder longfold keeps its eight letters, while longname comes back as
  // longnam, which makes 16 characters with the backslash.
  const auto folders = Write("f.92g", Ti92File({{"main", 0x1F}, {"a", 0x0B}, {"longfold", 0x1F}, {"longname", 0x20}},
                                              {1, 2}));
  EXPECT_EQ(ListIncludedVariables(folders, names),
            (V{{"main\\a", "text", 0x0B}, {"longfold\\longnam", "unknown (0x20)", 0x20}}));
  const auto single = Write("s.92t", test::SingleFile(0x0B, {1, 2}));
  EXPECT_EQ(ListIncludedVariables(single, names), (V{{"main\\var", "text", 0x0B}}));
  // An empty folder name still leaves the backslash in front of the variable.
  const auto no_folder = Write("n.92t", test::SingleFile(0x0B, {1, 2}, "", ""));
  EXPECT_EQ(ListIncludedVariables(no_folder, names), (V{{"\\var", "text", 0x0B}}));
  const auto eight = Write("e.92t", test::SingleFile(0x0B, {1, 2}, "", "abcdefgh"));
  EXPECT_EQ(ListIncludedVariables(eight, names), (V{{"abcdefgh\\var", "text", 0x0B}}));
  const auto empty = Write("z.92g", Ti92File({}, {}));
  EXPECT_TRUE(ListIncludedVariables(empty, names).empty());
  // The last figure of each entry must come through unchanged, and 0x26, just past the known
  // types, is shown with its code in hex.
  const auto flash = Write("a.89g", test::Signed(Ti92File({{"a", 0x21, 3}, {"b", 0x1C, 1}, {"c", 0x26, 2}}, {1, 2}),
                                                 "**TI89**"));
  EXPECT_EQ(ListIncludedVariables(flash, names), (V{{"a", "assembly program", 0x21, 3},
                                                    {"b", "other", 0x1C, 1},
                                                    {"c", "unknown (0x26)", 0x26, 2}}));
}

TEST_F(FileInfoTest, IncludedVariablesOfATableBeyondTheFileThrow) {
  // The count claims 200 entries where two exist. At 16 bytes each the table would need 3200
  // bytes, more than the file holds.
  const auto lying = Write("lie.92g", Ti92File({{"a", 0x0B}, {"b", 0x0B}}, {1}, "", "main", 200));
  EXPECT_THROW(ListIncludedVariables(lying, Names()), EInOutError);
}

// Other software leaves bytes after the zero that ends a name: they are no part of it.
TEST_F(FileInfoTest, IncludedNamesEndAtTheirFirstZero) {
  using V = std::vector<IncludedVariable>;
  // The explicit lengths matter: without them std::string would stop at the first zero and the
  // bytes after it would never reach the file.
  const auto group = Write("g.92g", Ti92File({{std::string("group\0fi", 8), 0x1F},
                                             {std::string("data\0\0f", 7), 0x0B},
                                             {std::string("str\0\x0F", 5), 0x00}},
                                            {1, 2}));
  EXPECT_EQ(ListIncludedVariables(group, Names()),
            (V{{"group\\data", "text", 0x0B}, {"group\\str", "expression", 0x00}}));
  const auto single = Write("s.92t", test::SingleFile(0x0B, {1, 2}, "", std::string("main\0\0\x0F", 7)));
  EXPECT_EQ(ListIncludedVariables(single, Names()), (V{{"main\\var", "text", 0x0B}}));
}

// The count is 16 bits at 0x3A, and a count whose table the file cannot hold is damage, not a
// smaller group.
TEST_F(FileInfoTest, TheEntryCountIsReadWholeAndCheckedAgainstTheSize) {
  struct Case {
    std::size_t entries;
    int count;  // as written; -1: the number of entries
    std::optional<std::size_t> read;  // nothing: EInOutError
  };
  // 256, 257 and 300 have low bytes of 0, 1 and 44, so reading one byte would give a wrong count.
  // The last case is the sharpest: one entry is present and the low byte of 257 is also 1, so only
  // a reader that takes both bytes notices the damage.
  const std::vector<Case> cases{
      {300, -1, 300}, {256, -1, 256}, {257, -1, 257}, {2, 300, std::nullopt}, {1, 257, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries, count " + std::to_string(c.count));
    std::vector<test::FixtureEntry> entries;
    for (std::size_t i = 0; i < c.entries; ++i) entries.push_back({"v" + std::to_string(i), 0x00});
    VariableFileType info;
    info.FileName = Write("g.92g", Ti92File(entries, {7}, "many", "main", c.count));
    if (!c.read) {
      try {
        ReadFileInfo(info);
        // Reached only when ReadFileInfo returns normally; the explicit try is there so that the
        // message can be checked, which EXPECT_THROW does not allow.
        ADD_FAILURE() << "read without complaint";
      } catch (const EInOutError& error) {
        EXPECT_NE(error.Message().find("entries does not fit in the file"), std::string::npos) << error.Message();
      }
      EXPECT_THROW(ListIncludedVariables(info.FileName, Names()), EInOutError);
      continue;
    }
    ReadFileInfo(info);
    EXPECT_EQ(info.Kind, fkGroup);
    EXPECT_EQ(info.EntryCount, static_cast<std::int32_t>(*c.read));
    const auto listed = ListIncludedVariables(info.FileName, Names());
    ASSERT_EQ(listed.size(), *c.read);
    // The last name shows that the table was read to its end, not merely that the list has the
    // right length.
    EXPECT_EQ(listed.back().Name, "v" + std::to_string(*c.read - 1));
  }
}

TEST(SizeText, Boundaries) {
  // Sizes are cut down, not rounded: 2047 bytes are still 1 kb, and 5100 are 4 kb although 4.98 is
  // nearer to 5. Megabytes are the largest unit, and 3221225472 does not fit in a signed 32-bit
  // integer.
  const std::vector<std::pair<std::int64_t, std::string>> cases{
      {0, "0 b"},          {1023, "1023 b"},        {1024, "1 kb"},          {2047, "1 kb"},
      {5100, "4 kb"},      {1048575, "1023 kb"},    {1048576, "1 mb"},       {3221225472, "3072 mb"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace vantora
