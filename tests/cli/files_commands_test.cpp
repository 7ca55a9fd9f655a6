// vantora-cli ls and info, run in-process against scratch folders and settings.
#include "cli/files_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "cli/receive_commands.h"
#include "files/classify_fixtures.h"
#include "files/flash_file.h"
#include "settings/ini_store.h"
#include "settings/user_paths.h"
#include "support/child_process.h"

namespace vantora {
namespace {

// What one command left behind, held as plain strings so that two runs can be compared after both
// have finished.
struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

// Keeps the listed files in a folder of their own beside config and data, so that settings written
// by a test do not turn up as rows. SetUp runs before each test body and points both XDG variables
// into the scratch folder, which keeps the user's own settings out of the results.
class FilesCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", (Root() / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (Root() / "data").c_str(), 1);
    std::filesystem::create_directory(Files());
  }
  std::filesystem::path Root() const { return dir_.path(); }
  std::filesystem::path Files() const { return Root() / "files"; }
  void Put(const std::string& name, const test::FileBytes& bytes) { test::WriteBytes(Files() / name, bytes); }
  // A command gets only streams and arguments, so a setting reaches it by way of the saved file.
  // Save therefore has to come before the next Call.
  void Settings(const std::string& section, const std::string& name, const std::string& value) {
    IniStore store(SettingsFilePath());
    store.WriteString(section, name, value);
    store.Save();
  }

  using Command = int (*)(std::ostream&, std::ostream&, const std::vector<std::string>&);
  // Fresh streams for each call, so the text of one run does not mix with that of the next. An
  // exception from the command passes through and no CommandRun is returned; the usage test relies
  // on that.
  static CommandRun Call(Command command, const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = command(out, err, args);
    return {status, out.str(), err.str()};
  }

  test::ScratchDir dir_;
};

// Game.92p comes out as game.92p and after b.92t, although a capital G has a lower byte value than
// b: names are shown in lower case, and the order ignores case.
TEST_F(FilesCommandsTest, LsPrintsTheRowsOfAFolder) {
  Put("Game.92p", test::SingleFile(0x12, test::Fargo1Program({"util"}, "My game").bytes, "c"));
  // 1500 data bytes and the 90 bytes around them make 1590, shown as 1 kb, so the size is cut down
  // and not rounded. The tab in the comment is escaped, since a real one would start another
  // column.
  Put("b.92t", test::SingleFile(0x0B, test::FileBytes(1500, 1), "tab\there"));
  Put("notes.txt", {'a', '\n', 'b'});
  const auto run = Call(RunLs, {Files().string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Text files are listed by default, as the show-files dialog's check box says.
  EXPECT_EQ(run.out,
            "b.92t\ttab\\x09here\tSingle (text)\t1 kb\n"
            "game.92p\tMy game *\tFargo v1.x program\t" +
                std::to_string(0x52 + 8 + test::Fargo1Program({"util"}, "My game").bytes.size()) +
                " b\n"
                "notes.txt\ta\\x0Ab\tTextfile\t3 b\n");
}

// Without a folder, ls lists the folder it runs in, whatever folder the file page showed last.
TEST_F(FilesCommandsTest, LsFollowsTheShowFilesSettingsInTheWorkingFolder) {
  Put("b.92t", test::SingleFile(0x0B, {1}, "t"));
  Put("notes.txt", {'a', '\n', 'b'});
  std::filesystem::create_directory(Root() / "other");
  // The folder named in the history is empty: if ls took it, the placeholder row would appear
  // instead of notes.txt.
  Settings("Last", "Last directory history item #1", (Root() / "other").string());
  // The setting is in capitals and still lets notes.txt through, so the extension filter ignores
  // case.
  Settings("Settings", "Show Extenstionsstring", ".TXT;");
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is put back before the checks;
  // otherwise later tests would start from inside this scratch folder.
  std::filesystem::current_path(Files());
  const auto run = Call(RunLs, {});
  Settings("Settings", "Show Extenstionsstring", ".92T;");
  Settings("Settings", "Show Fargo1-files", "0");
  // Its extension passes the .92T; filter, so the switched-off Fargo1 setting is what keeps it out
  // of the second listing.
  Put("v1.92t", test::SingleFile(0x12, test::Fargo1Program({}, "x").bytes));
  const auto second = Call(RunLs, {});
  std::filesystem::current_path(before);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "notes.txt\ta\\x0Ab\tTextfile\t3 b\n");
  EXPECT_EQ(second.out, "b.92t\tt\tSingle (text)\t91 b\n");
}

TEST_F(FilesCommandsTest, LsOfAnEmptyFolderShowsThePlaceholderAndOfAMissingOneFails) {
  std::filesystem::create_directory(Root() / "empty");
  // An empty folder is a success with one row, and that row keeps its three tabs, so a script
  // still finds four columns.
  const auto empty = Call(RunLs, {(Root() / "empty").string()});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "(no files to show)\t\t\t\n");
  const auto missing = Call(RunLs, {(Root() / "missing").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "The folder \"" + (Root() / "missing").string() + "\" does not exist.\n");
}

// One damaged file says so in its row; the rest of the folder is listed. A folder that cannot
// be read is an error, not an empty list.
TEST_F(FilesCommandsTest, LsShowsAFileItCannotReadAndFailsOnAFolderItCannotRead) {
  auto header = test::Ti92File({}, {});
  // 0x3A is 58: signature 10, folder 8 and comment 40. The file stops right before its entry
  // count.
  header.resize(0x3A);
  Put("short.92g", header);
  Put("b.92t", test::SingleFile(0x0B, {1}, "t"));
  const auto run = Call(RunLs, {Files().string()});
  EXPECT_EQ(run.status, 0) << run.err;
  // Compared as a prefix, which fixes the order of the two rows without saying what follows the
  // damaged file's name.
  EXPECT_EQ(run.out.rfind("b.92t\tt\tSingle (text)\t91 b\nshort.92g\t", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\t(unreadable or damaged)\t"), std::string::npos) << run.out;

  // A path that exists but is a regular file gets the listing error, not the message for a missing
  // folder.
  const auto file_as_folder = Call(RunLs, {(Files() / "b.92t").string()});
  EXPECT_EQ(file_as_folder.status, 1);
  EXPECT_NE(file_as_folder.err.find("Error while listing directory!"), std::string::npos) << file_as_folder.err;
  EXPECT_EQ(file_as_folder.out, "");
}

TEST_F(FilesCommandsTest, InfoDescribesEachFile) {
  Put("game.92p", test::SingleFile(0x12, test::Fargo2Program({"graphlib", "userlib"}, "Tetris").bytes, "c"));
  // 0x1F marks a folder entry: it counts among the 3 entries but is no variable, which leaves 2.
  // Its name goes in front of the variables that follow it, as in main\a.
  Put("g.92g", test::Ti92File({{"main", 0x1F}, {"a", 0x0B}, {"b", 0x12}}, {1}, "two"));
  Put("n.txt", {'h', 'i'});
  // With the missing file in second place, the test shows that the files after it are still
  // described. The missing one turns the status to 1 and is named on standard error, but adds
  // neither a block nor an extra blank line to the output.
  const auto run = Call(RunInfo, {(Files() / "game.92p").string(), (Files() / "missing.92p").string(),
                                  (Files() / "g.92g").string(), (Files() / "n.txt").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("missing.92p"), std::string::npos);
  // Taken from disk, because the length depends on the program fixture. Unlike ls, info prints the
  // size in bytes without a unit.
  const auto size = std::to_string(std::filesystem::file_size(Files() / "game.92p"));
  EXPECT_EQ(run.out,
            "File: " + (Files() / "game.92p").string() +
                "\n"
                "Type: Fargo v2.x program (96)\n"
                "Comment: c\n"
                "Description: Tetris\n"
                "Size: " + size +
                "\n"
                "Entries: 1\n"
                "Included variables: 1\n"
                "\tmain\\var\tprogram\n"
                "Required libraries: 2\n"
                "\tgraphlib\n"
                "\tuserlib\n"
                "\n"
                "File: " + (Files() / "g.92g").string() +
                "\n"
                "Type: Groupfile (99)\n"
                "Comment: two\n"
                "Size: " + std::to_string(std::filesystem::file_size(Files() / "g.92g")) +
                "\n"
                "Entries: 3\n"
                "Included variables: 2\n"
                "\tmain\\a\ttext\n"
                "\tmain\\b\tprogram\n"
                "\n"
                "File: " + (Files() / "n.txt").string() +
                "\n"
                "Type: Textfile (1)\n"
                "Comment: hi\n"
                "Size: 2\n"
                "Entries: 0\n");
}

// Names on disk and inside files cannot move the cursor, retitle the terminal or break a row;
// a character of a UTF-8 file name stays whole. Names and comments inside files are the
// calculator's characters (0x1B is ⬆, 0x9B is y̅); its control bytes are escaped.
TEST_F(FilesCommandsTest, LsAndInfoEscapeNamesFromDiskAndFromFiles) {
  using namespace std::string_literals;
  // File name and comment both hold 0x9B, and one row shows it in two ways: as \x9B in the name on
  // disk, as y̅ in the comment.
  Put("odd\x9B\\\x1B]0;x\x07.92t", test::SingleFile(0x0B, {1}, "c\x9B\x1B]0;\x07\\"));
  Put("\xE6\x96\x87.92t", test::SingleFile(0x0B, {1}, "t"));
  const auto ls = Call(RunLs, {Files().string()});
  EXPECT_EQ(ls.status, 0) << ls.err;
  EXPECT_NE(ls.out.find("odd\\x9B\\x5C\\x1B]0;x\\x07.92t\tcy̅⬆]0;\\x07\\x5C\tSingle (text)\t91 b\n"),
            std::string::npos)
      << ls.out;
  EXPECT_NE(ls.out.find("\xE6\x96\x87.92t\tt\tSingle (text)\t91 b\n"), std::string::npos) << ls.out;

  // The s suffix keeps the NUL inside the second name, where a plain literal would end. The listed
  // name stops at that NUL, so the variable appears as a. In b\c the backslash is part of the name
  // and becomes \x5C, while the separator after the folder stays plain.
  Put("g\x1B[2J.92g", test::Ti92File({{"m\x9B", 0x1F}, {"a\0b"s, 0x0B}, {"b\\c", 0x0B}}, {1}, "\x1B]0;x\x07"));
  const auto info = Call(RunInfo, {(Files() / "g\x1B[2J.92g").string()});
  EXPECT_EQ(info.status, 0) << info.err;
  // The s suffixes give the elements one type, std::string, which the braced list needs. The
  // scratch path is expected as it stands, so it must hold nothing that gets escaped.
  for (const std::string& line : {"File: " + Files().string() + "/g\\x1B[2J.92g\n", "Comment: ⬆]0;x\\x07\n"s,
                                 "\tmy̅\\a\ttext\n"s, "\tmy̅\\b\\x5Cc\ttext\n"s}) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;
  }
}

// A Flash file lists its parts; a damaged one is an error naming the reason, and ls lists both.
TEST_F(FilesCommandsTest, InfoAndLsOfFlashFiles) {
  FlashPart licence{{"Lic", 1, 0, 0x98, kFlashLicence, 0, 0}, {1, 2, 3}};
  // Type and comment in the output come from this part although the licence stands first in the
  // file; 2 and 9 print as 2.09. Two parts with 3 data bytes each make 162 bytes in all, which
  // leaves 78 for the header of each.
  FlashPart os{{"", 2, 9, 0x98, kFlashOs, 9, 0}, {0x80, 0, 0}};
  WriteFlashFile(Files() / "new.89u", {licence, os});
  // One byte short: the part still announces 3 bytes and 2 are there. It is the only part in this
  // file, hence part 1 in the message.
  auto cut = FlashFileBytes({os});
  cut.pop_back();
  Put("cut.89u", cut);
  const auto run = Call(RunInfo, {(Files() / "new.89u").string(), (Files() / "cut.89u").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "File: " + (Files() / "new.89u").string() +
                         "\n"
                         "Type: Operating system (3)\n"
                         "Comment: 2.09 (TI-89 Titanium)\n"
                         "Size: 162\n"
                         "Entries: 2\n"
                         "Parts: 2\n"
                         "\tLic\tlicence\n"
                         "\t(no name)\toperating system\n");
  EXPECT_EQ(run.err, "Flash file \"" + (Files() / "cut.89u").string() + "\": its part 1 says 3 bytes but the file ends after 2\n");

  // The damaged file that made info return 1 does not fail the listing: ls returns 0 and gives it
  // a row.
  const auto ls = Call(RunLs, {Files().string()});
  EXPECT_EQ(ls.status, 0) << ls.err;
  EXPECT_NE(ls.out.find("new.89u\t2.09 (TI-89 Titanium)\tOperating system\t162 b\n"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("cut.89u\t"), std::string::npos) << ls.out;
}

// A file info does not understand is one line saying why on standard error and exit 1, never a
// block of empty fields; a licence-only Flash file is understood and described.
TEST_F(FilesCommandsTest, InfoOfAFileItCannotReadSaysWhy) {
  // The signature is right, but 52 bytes end inside the comment field, which runs to byte 58. A
  // matching start alone is not enough to be taken as a TI-92 file.
  test::FileBytes fifty_two{'*', '*', 'T', 'I', '9', '2', '*', '*'};
  fifty_two.resize(52, 'x');
  const std::string junk_text = "not a calculator file";
  struct Case {
    std::string name;
    test::FileBytes bytes;
    std::string reason;
  };
  // The last argument of Ti92File is the entry count put into the header in place of the real 1.
  // 257 is 0x0101: a reader that took the low byte alone would see 1 entry, find it in the file
  // and miss the damage.
  const std::vector<Case> cases{
      {"empty.92p", {}, "\": it is empty."},
      {"junk.bin", test::FileBytes(junk_text.begin(), junk_text.end()), "\": it is neither a TI-92 file nor a text file."},
      {"short.92p", fifty_two, "\": it is neither a TI-92 file nor a text file."},
      {"lie.92g", test::Ti92File({{"a", 0x0B}}, {1}, "x", "main", 200),
       "\" is damaged: its table of 200 entries does not fit in the file."},
      {"wide.92g", test::Ti92File({{"a", 0x0B}}, {1}, "x", "main", 257),
       "\" is damaged: its table of 257 entries does not fit in the file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.name, c.bytes);
    const std::string path = (Files() / c.name).string();
    const auto run = Call(RunInfo, {path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Each reason starts with the quote that closes the path. With a colon after it the message
    // reads: Cannot read "path": it is empty. Without one it starts at the path itself: "path" is
    // damaged.
    const std::string lead = c.reason.starts_with("\":") ? "Cannot read \"" : "\"";
    EXPECT_EQ(run.err, lead + path + c.reason + "\n");
  }

  // Without an operating system part there is no version to show, so a fixed text stands in the
  // comment.
  FlashPart licence{{"Lic", 1, 0, 0x98, kFlashLicence, 0, 0}, {1, 2, 3}};
  WriteFlashFile(Files() / "lic.89k", {licence});
  const auto run = Call(RunInfo, {(Files() / "lic.89k").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Comment: (licence only)\nSize: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Parts: 1\n\tLic\tlicence\n"), std::string::npos) << run.out;
}

// The count is 16 bits: a group of 300 is neither 44 entries nor damaged.
TEST_F(FilesCommandsTest, InfoCountsEveryEntryOfALargeGroup) {
  std::vector<test::FixtureEntry> entries;
  // 300 is 0x012C, whose low byte alone is 44. The group has no folder entry, so both counts are
  // 300 and the names stand bare. Finding v299 shows that the table was read to its end.
  for (int i = 0; i < 300; ++i) entries.push_back({"v" + std::to_string(i), 0x00});
  Put("big.92g", test::Ti92File(entries, {7}, "many"));
  const auto run = Call(RunInfo, {(Files() / "big.92g").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Entries: 300\nIncluded variables: 300\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\tv299\texpression\n"), std::string::npos) << run.out;
}

TEST_F(FilesCommandsTest, ArgumentProblemsAreUsageErrors) {
  // ls takes one folder at most, info needs at least one file.
  EXPECT_THROW(Call(RunLs, {"a", "b"}), CommandUsageError);
  EXPECT_THROW(Call(RunInfo, {}), CommandUsageError);
  EXPECT_NE(FilesCommandsUsage().find("  ls [FOLDER]"), std::string::npos);
  EXPECT_NE(FilesCommandsUsage().find("  info FILE..."), std::string::npos);
}

}  // namespace
}  // namespace vantora
