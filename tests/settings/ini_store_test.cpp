/*
 * Exercises IniStore on real files, with a fresh scratch folder for each test. Tests either write
 * values through a store or lay down raw text, then compare what a store reads back, or the exact
 * bytes, mode and neighbours of the saved file. Written values can be read from the same store at
 * once, while the file follows at Save, so the persistence checks save first and then read the
 * file or open a second store. The failure tests provoke real system errors with file size limits,
 * withdrawn rights and odd file types, and check that the old contents survive.
 */
#include "settings/ini_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "support/unprivileged.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

class IniStoreTest : public ::testing::Test {
 protected:
  // Runs before each test. Afterwards file_ is only a path: no file exists there until a test
  // writes or saves one, so a store opened on it starts empty.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ini_store_test.XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be a writable string and scratch_ can
    // be taken from it only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    file_ = scratch_ / "vantora.ini";
  }
  void TearDown() override {
    // Give back any rights a test took away so the folder can go.
    std::error_code ignored;
    // The iterator hands out a folder before it descends into it, so the rights are back in time
    // for the descent. It visits what lies below scratch_, not scratch_ itself.
    for (const auto& entry : fs::recursive_directory_iterator(scratch_, ignored)) {
      if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
    }
    fs::remove_all(scratch_, ignored);
  }

  // Binary mode keeps "\r\n" and a missing last newline as given. A failed ASSERT here returns
  // from this helper only; the calling test goes on.
  static void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good());
  }
  // A file that cannot be opened reads as an empty string.
  static std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The order of directory entries is unspecified, so the callers compare with lists of a single
  // name.
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
  }
  // The mask drops the file type but keeps the set-id and sticky bits, so a comparison with 0600
  // also catches those. stat follows symlinks.
  static unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777U;
  }

  fs::path scratch_;
  fs::path file_;
};

TEST_F(IniStoreTest, ValuesSurviveSaveAndFreshLoad) {
  {
    IniStore store(file_);
    store.WriteString("Settings", "Show Extenstionsstring", ".92G;.92E;");
    // The outer blanks are lost on reading, while the double blank inside is kept.
    store.WriteString("Settings", "Padded", " inner  spaces kept ");
    // Only the first "=" separates name from value, so the later one belongs to the value.
    store.WriteString("Settings", "Formula", "a=b=c");
    // An empty value is still a value: it must exist after loading and read as "" instead of the
    // default.
    store.WriteString("Last", "Last directory history item #2", "");
    store.WriteInteger("Last", "MainForm Top", -20);
    store.WriteInteger("Last", "Big", 2147483647);
    store.WriteBool("Settings", "Autoclick Next", true);
    store.WriteBool("Settings", "Check Registry", false);
    store.Save();
  }
  const IniStore loaded(file_);
  EXPECT_EQ(loaded.ReadString("Settings", "Show Extenstionsstring", "x"), ".92G;.92E;");
  EXPECT_EQ(loaded.ReadString("Settings", "Padded", "x"), "inner  spaces kept");
  EXPECT_EQ(loaded.ReadString("Settings", "Formula", "x"), "a=b=c");
  EXPECT_TRUE(loaded.ValueExists("Last", "Last directory history item #2"));
  EXPECT_EQ(loaded.ReadString("Last", "Last directory history item #2", "x"), "");
  EXPECT_EQ(loaded.ReadInteger("Last", "MainForm Top", 0), -20);
  EXPECT_EQ(loaded.ReadInteger("Last", "Big", 0), 2147483647);
  // Each default is the opposite of the stored value, so a silent fallback to the default would
  // fail the test.
  EXPECT_TRUE(loaded.ReadBool("Settings", "Autoclick Next", false));
  EXPECT_FALSE(loaded.ReadBool("Settings", "Check Registry", true));
}

// A missing file, even in a missing folder, is no error: every read gives the caller's default,
// and loading creates nothing on disk.
TEST_F(IniStoreTest, MissingFileIsAnEmptyStore) {
  const IniStore store(scratch_ / "never" / "vantora.ini");
  EXPECT_EQ(store.File(), scratch_ / "never" / "vantora.ini");
  EXPECT_FALSE(store.SectionExists("Settings"));
  EXPECT_FALSE(store.ValueExists("Settings", "Port"));
  EXPECT_EQ(store.ReadString("EasterEgg", "I want an easteregg", "not"), "not");
  EXPECT_EQ(store.ReadInteger("Last", "MainForm Height", 407), 407);
  EXPECT_TRUE(store.ReadBool("Settings", "Show TI92-files", true));
  EXPECT_FALSE(fs::exists(scratch_ / "never"));
}

TEST_F(IniStoreTest, NamesAndSectionsIgnoreCase) {
  IniStore store(file_);
  store.WriteBool("Settings", "Autocollect Libraries", false);
  EXPECT_TRUE(store.SectionExists("SETTINGS"));
  EXPECT_TRUE(store.ValueExists("settings", "Autocollect libraries"));
  EXPECT_FALSE(store.ReadBool("sEtTiNgS", "AUTOCOLLECT LIBRARIES", true));

  // A write under another spelling replaces the value and keeps the first spelling.
  store.WriteBool("SETTINGS", "autocollect libraries", true);
  store.Save();
  EXPECT_EQ(ReadText(file_), "[Settings]\nAutocollect Libraries=1\n");

  // Only ASCII letters fold; other bytes must match exactly.
  store.WriteString("Settings", "Caf\xC9", "upper");
  EXPECT_FALSE(store.ValueExists("Settings", "Caf\xE9"));
}

TEST_F(IniStoreTest, HandWrittenNamesInAnyCaseAreFound) {
  // Mixes what an editor may leave behind: lower and upper case names, blanks around the name, a
  // hexadecimal number and CRLF line ends.
  WriteText(file_, "[settings]\r\n  autocollect libraries  =0\r\nCABLETYPE=0x1\r\nPath= /home/a b/ \r\n");
  const IniStore store(file_);
  EXPECT_FALSE(store.ReadBool("Settings", "Autocollect Libraries", true));
  EXPECT_EQ(store.ReadInteger("Settings", "Cabletype", 0), 1);
  // The CR of the CRLF ending and the blanks around the value go; blanks inside stay.
  EXPECT_EQ(store.ReadString("Settings", "Path", ""), "/home/a b/");
}

TEST_F(IniStoreTest, TextValuesAreTrimmedLikeNumbers) {
  // The all-blank text reads as "", not as the default "x": it counts as present.
  const std::pair<const char*, const char*> cases[] = {
      {"  /dev/ttyUSB0  ", "/dev/ttyUSB0"},
      {"\t/home/a b/\t", "/home/a b/"},
      {"   ", ""},
      {"plain", "plain"},
  };
  IniStore store(file_);
  for (const auto& [text, read] : cases) {
    store.WriteString("Settings", "Serial device", text);
    // Read before any Save, so the trimming holds for a value written in memory and is not just an
    // effect of loading a file.
    EXPECT_EQ(store.ReadString("Settings", "Serial device", "x"), read) << '"' << text << '"';
  }
  WriteText(file_, "[Settings]\nSerial device =  /dev/ttyUSB0  \n");
  EXPECT_EQ(IniStore(file_).ReadString("Settings", "Serial device", ""), "/dev/ttyUSB0");
}

TEST_F(IniStoreTest, UnusableValuesAreNotedOnceWithWhatWasUsed) {
  struct Case {
    const char* text;  // nullptr: the value is missing
    std::int32_t read;
    const char* used;  // nullptr: nothing noted
  };
  // "99999" and "-1" are proper integers but lie outside 0 to 3; "serial" and "1.5" are no
  // integers at all. Both kinds give the default and a note.
  const Case cases[] = {
      {"2", 2, nullptr},
      {" 0x3 ", 3, nullptr},
      {nullptr, 0, nullptr},  // missing: the default, silently
      {"", 0, nullptr},       // empty: the same
      {"  ", 0, nullptr},
      {"99999", 0, "0 (the first port)"},
      {"-1", 0, "0 (the first port)"},
      {"serial", 0, "0 (the first port)"},
      {"1.5", 0, "0 (the first port)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(missing)");
    WriteText(file_, c.text ? std::string("[Settings]\nport=") + c.text + "\n" : "[Settings]\n");
    // A new store for each case starts with no notes, so the list compared below belongs to this
    // text alone.
    const IniStore store(file_);
    // The arguments after the name are the default, the lowest and highest accepted value, and a
    // label for the default. For "99999" the note therefore ends in "using 0 (the first port)."
    EXPECT_EQ(store.ReadInteger("Settings", "Port", 0, 0, 3, "the first port"), c.read);
    // A second reading, as by another part of the program, names nothing twice.
    EXPECT_EQ(store.ReadInteger("SETTINGS", "PORT", 0, 0, 3, "the first port"), c.read);
    if (c.used == nullptr) {
      EXPECT_TRUE(store.ProblemTexts().empty());
      continue;
    }
    // The note quotes the name as the file spells it, "port", although the readers asked for
    // "Port" and "PORT".
    EXPECT_EQ(store.ProblemTexts(), std::vector<std::string>{"\"port\" in " + file_.string() + " is \"" +
                                                             std::string(c.text) + "\"; using " + c.used + "."});
  }

  // Booleans are integers; a check of the reader's own is noted the same way, once.
  WriteText(file_, "[Settings]\nAutocollect Libraries=yes\nCabletype=7\nSerial device=x\n");
  const IniStore store(file_);
  EXPECT_TRUE(store.ReadBool("Settings", "Autocollect Libraries", true));
  store.NoteProblem("Settings", "Cabletype", "no cable");
  store.NoteProblem("Settings", "Cabletype", "something else");
  store.NoteProblem("Settings", "Missing", "nothing");
  // Two notes remain: the unreadable boolean, and the first remark on Cabletype. The second remark
  // on the same value is dropped, and "Missing" has no value to complain about.
  ASSERT_EQ(store.Problems().size(), 2U);
  // The default true is noted in its stored form, "1".
  EXPECT_EQ(store.Problems()[0].used, "1");
  EXPECT_EQ(store.Problems()[1].value, "7");
  EXPECT_EQ(store.Problems()[1].used, "no cable");
}

TEST_F(IniStoreTest, ProblemLinesCannotSteerATerminal) {
  // ESC, a C1 CSI in UTF-8, a stray byte, a backslash; "é" and "€" are shown as they are.
  WriteText(file_, "[Settings]\nPort=\x1B]0;x\x07 \xC2\x9B \x9B a\\b \xC3\xA9\xE2\x82\xAC\n");
  const IniStore store(file_);
  // The result does not matter here; the failed reading is what creates the note.
  store.ReadInteger("Settings", "Port", 0);
  ASSERT_EQ(store.ProblemTexts().size(), 1U);
  // Each byte of an escaped character is written out as \x and two hex digits. A backslash is
  // doubled so that one typed in the file cannot be mistaken for such an escape. No label was
  // passed for the default, so the line ends in a bare "using 0."
  EXPECT_EQ(store.ProblemTexts()[0], "\"Port\" in " + file_.string() +
                                         " is \"\\x1B]0;x\\x07 \\xC2\\x9B \\x9B a\\\\b \xC3\xA9\xE2\x82\xAC\"; using 0.");
}

TEST_F(IniStoreTest, IntegerParsing) {
  struct Case {
    const char* text;
    std::int32_t expected;
  };
  // No text in the table stands for this number, so a result of -777 can only be the default.
  constexpr std::int32_t kDef = -777;
  // The limits are checked on both sides: 2147483647 is read and 2147483648 is not. Hexadecimal
  // takes no sign and does not wrap, so "0x80000000" gives the default instead of a negative
  // number. The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int.
  const Case cases[] = {
      {"0x1", 1},           {"0X1f", 31},         {"0xABCDEF", 0xABCDEF}, {"12", 12},
      {"-5", -5},           {"+7", 7},            {"007", 7},             {" 42 ", 42},
      {"\t0x10 ", 16},      {"2147483647", 2147483647},                   {"-2147483648", -2147483647 - 1},
      {"0x7FFFFFFF", 2147483647},
      {"", kDef},           {"   ", kDef},        {"abc", kDef},          {"12abc", kDef},
      {"0x", kDef},         {"0xg", kDef},        {"0x-1", kDef},         {"-0x1", kDef},
      {"x1", kDef},         {"1 2", kDef},        {"- 5", kDef},          {"+-5", kDef},
      {"+", kDef},          {"-", kDef},          {"1.5", kDef},          {"99999999999", kDef},
      {"2147483648", kDef}, {"-2147483649", kDef}, {"0x80000000", kDef},   {"0x100000000", kDef},
  };
  IniStore store(file_);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    store.WriteString("Last", "Value", c.text);
    EXPECT_EQ(store.ReadInteger("Last", "Value", kDef), c.expected);
  }
  EXPECT_EQ(store.ReadInteger("Last", "Missing", kDef), kDef);
}

TEST_F(IniStoreTest, BooleansAreIntegersNotZero) {
  IniStore store(file_);
  struct Case {
    const char* text;
    bool when_def_false;
    bool when_def_true;
  };
  // Reading with both defaults tells a parsed value from a fallback: "2" is true either way, while
  // "yes" and "true" merely repeat the default, since words are not understood.
  const Case cases[] = {
      {"0", false, false}, {"1", true, true},   {"2", true, true},   {"-1", true, true},
      {"0x0", false, false}, {"yes", false, true}, {"", false, true}, {"true", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    store.WriteString("Settings", "Flag", c.text);
    EXPECT_EQ(store.ReadBool("Settings", "Flag", false), c.when_def_false);
    EXPECT_EQ(store.ReadBool("Settings", "Flag", true), c.when_def_true);
  }
}

TEST_F(IniStoreTest, NewSectionsAndValuesAreAppended) {
  IniStore store(file_);
  store.WriteInteger("Settings", "Cabletype", 1);
  store.WriteInteger("Last", "MainForm Height", 407);
  store.WriteBool("Settings", "Autoclick Next", false);
  store.WriteInteger("Settings", "Port", -3);
  store.Save();
  // Sections stand in the order of their first write. The later values for Settings join the end
  // of that section, not the end of the file, and a blank line comes before the new section.
  EXPECT_EQ(ReadText(file_),
            "[Settings]\nCabletype=1\nAutoclick Next=0\nPort=-3\n"
            "\n[Last]\nMainForm Height=407\n");
}

TEST_F(IniStoreTest, RewriteKeepsEverythingItDoesNotOwn) {
  // The last line has no newline on purpose: Save must complete it before it appends a section, or
  // the two would run together.
  WriteText(file_,
            "; written by hand\n"
            "stray=outside any section\n"
            "\n"
            "[Settings]\n"
            "# the cable\n"
            "cabletype = 0\n"
            "Monitor speed=fast\n"
            "this line has no equals sign\n"
            "\n"
            "; about the window\n"
            "[Last]\n"
            "MainForm Width=638\n"
            "[Kestrel]\n"
            "Output=hex\n"
            "[Settings]\n"
            "Port=2");
  IniStore store(file_);
  // Values outside a section belong to none.
  EXPECT_FALSE(store.ValueExists("", "stray"));
  // A repeated header continues the section.
  EXPECT_EQ(store.ReadInteger("Settings", "Port", 0), 2);

  // Replaces the value where it stands. The line "cabletype = 0" becomes "cabletype=1": the
  // spelling stays, the blanks around "=" go.
  store.WriteInteger("Settings", "Cabletype", 1);
  // A new name goes after the last value line of the first Settings block, here "Monitor speed",
  // and not into the repeated block at the end.
  store.WriteBool("Settings", "Check Registry", true);
  store.WriteString("EasterEgg", "I want an easteregg", "not");
  store.Save();

  EXPECT_EQ(ReadText(file_),
            "; written by hand\n"
            "stray=outside any section\n"
            "\n"
            "[Settings]\n"
            "# the cable\n"
            "cabletype=1\n"
            "Monitor speed=fast\n"
            "Check Registry=1\n"
            "this line has no equals sign\n"
            "\n"
            "; about the window\n"
            "[Last]\n"
            "MainForm Width=638\n"
            "[Kestrel]\n"
            "Output=hex\n"
            "[Settings]\n"
            "Port=2\n"
            "\n"
            "[EasterEgg]\n"
            "I want an easteregg=not\n");

  const IniStore again(file_);
  EXPECT_EQ(again.ReadString("Kestrel", "Output", ""), "hex");
  EXPECT_EQ(again.ReadInteger("Settings", "CableType", 0), 1);
}

TEST_F(IniStoreTest, TextsThatCannotBeStoredAreRefused) {
  IniStore store(file_);
  // A line break would split the value over two lines of the file, and the second part would be
  // read as a line of its own.
  EXPECT_THROW(store.WriteString("Settings", "Name", "two\nlines"), std::invalid_argument);
  EXPECT_THROW(store.WriteString("Settings", "Name", "carriage\rreturn"), std::invalid_argument);
  // Stored as "a=b=x", this would come back as the name "a" with the value "b=x". The names below
  // would likewise be lost or changed on the way through the file.
  EXPECT_THROW(store.WriteString("Settings", "a=b", "x"), std::invalid_argument);
  EXPECT_THROW(store.WriteString("Settings", "", "x"), std::invalid_argument);
  EXPECT_THROW(store.WriteString("Settings", " padded", "x"), std::invalid_argument);
  EXPECT_THROW(store.WriteString("Settings", ";comment", "x"), std::invalid_argument);
  EXPECT_THROW(store.WriteString("Set]tings", "Name", "x"), std::invalid_argument);
  EXPECT_THROW(store.WriteString("", "Name", "x"), std::invalid_argument);
  // The refusal comes before anything is stored, so not even an empty section is left behind.
  EXPECT_FALSE(store.SectionExists("Settings"));
  EXPECT_FALSE(store.SectionExists(""));
}

TEST_F(IniStoreTest, SaveIsPrivateAndLeavesNoTemporaryFile) {
  const fs::path nested = scratch_ / "config" / "vantora" / "vantora.ini";
  const mode_t old_mask = umask(0);  // the modes must not depend on the caller's umask
  IniStore store(nested);
  store.WriteString("Settings", "Fargo1 Librarydir", "/home/someone/private/");
  // Save creates both missing folders on the way to the file; the modes below apply to them as
  // well as to the file.
  store.Save();
  umask(old_mask);

  EXPECT_EQ(Mode(nested), 0600U);
  EXPECT_EQ(Mode(scratch_ / "config"), 0700U);
  EXPECT_EQ(Mode(scratch_ / "config" / "vantora"), 0700U);
  EXPECT_EQ(Names(nested.parent_path()), std::vector<std::string>{"vantora.ini"});

  // A file someone made world-readable becomes private at the next save.
  fs::permissions(nested, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  // Nothing was written to the store since the last Save, yet the call must still put the mode
  // right.
  store.Save();
  EXPECT_EQ(Mode(nested), 0600U);
  EXPECT_EQ(Names(nested.parent_path()), std::vector<std::string>{"vantora.ini"});
}

TEST_F(IniStoreTest, SaveBelowARegularFileThrowsNamingTheFile) {
  WriteText(scratch_ / "plain", "not a folder");
  const fs::path file = scratch_ / "plain" / "vantora" / "vantora.ini";
  // Opening does not fail here: a path below a regular file counts as a missing file. The error
  // appears only at Save.
  IniStore store(file);
  store.WriteInteger("Settings", "Port", 1);
  try {
    store.Save();
    FAIL() << "Save succeeded below a regular file";
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    EXPECT_EQ(error.code(), std::errc::not_a_directory);
  }
  EXPECT_EQ(ReadText(scratch_ / "plain"), "not a folder");
}

// Works for root too: a write that outgrows the file size limit fails half-way.
TEST_F(IniStoreTest, FailedWriteLeavesTheOldFileIntact) {
  IniStore store(file_);
  store.WriteInteger("Settings", "Port", 1);
  store.Save();
  const std::string before = ReadText(file_);

  // 64 KiB is far more than the 4096 bytes allowed below, so the write cannot complete.
  store.WriteString("Last", "Huge", std::string(64 * 1024, 'x'));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. With the signal ignored, the write fails with EFBIG,
  // which Save can report.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered; an unprivileged process may raise that again, but not a
  // lowered hard limit.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // A flag instead of FAIL() inside the try block: FAIL() returns from the test at once, and the
  // limit would then stay in force for the whole process.
  bool threw = false;
  try {
    store.Save();
  } catch (const std::system_error& error) {
    threw = true;
    EXPECT_EQ(error.code(), std::errc::file_too_large);
    EXPECT_NE(std::string(error.what()).find(file_.string()), std::string::npos) << error.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadText(file_), before);
  // The half-written new file must be gone as well, not only the old one kept.
  EXPECT_EQ(Names(scratch_), std::vector<std::string>{"vantora.ini"});
}

// As an unprivileged user, so that it holds when the tests run as root.
TEST_F(IniStoreTest, SaveIntoReadOnlyFolderThrowsAndKeepsOldFile) {
  IniStore store(file_);
  store.WriteInteger("Settings", "Port", 1);
  store.Save();
  const std::string before = ReadText(file_);
  test::OpenForOthers(scratch_.string());
  // The other user may read the file, so the store inside the lambda loads normally and only its
  // Save can be refused.
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // Without write permission on the folder no entry can be created or replaced in it.
  fs::permissions(scratch_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  // The lambda reports by its return text, and the assertions stay outside it.
  const test::ChildOutcome outcome = test::RunUnprivileged([&] {
    IniStore mine(file_);
    mine.WriteInteger("Settings", "Port", 2);
    try {
      mine.Save();
    } catch (const std::system_error&) {
      return std::string("refused");
    }
    return std::string("saved");
  });
  // TearDown gives back rights only below scratch_, so the folder itself must be made writable
  // here or its contents could not be removed.
  fs::permissions(scratch_, fs::perms::owner_all);
  ASSERT_TRUE(outcome.ran);
  EXPECT_EQ(outcome.text, "refused");
  EXPECT_EQ(ReadText(file_), before);
}

TEST_F(IniStoreTest, UnreadableFileThrowsNamingIt) {
  fs::create_directory(file_);  // a folder in the file's place cannot be read, even by root
  try {
    IniStore store(file_);
    // Reached only if the constructor accepts the folder. std::runtime_error is also the base of
    // std::system_error, so either kind passes.
    FAIL() << "a folder loaded as a settings file";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(file_.string()), std::string::npos) << error.what();
  }
}

TEST_F(IniStoreTest, FileWithoutReadRightThrows) {
  WriteText(file_, "[Settings]\nPort=1\n");
  fs::permissions(file_, fs::perms::none);
  test::OpenForOthers(scratch_.string());
  const test::ChildOutcome outcome = test::RunUnprivileged([&] {
    try {
      IniStore store(file_);
    } catch (const std::system_error& error) {
      return std::string(error.what());
    }
    // Returned if the constructor does not throw, which is also what a missing file would give;
    // the text of EACCES below rules that out.
    return std::string("read");
  });
  ASSERT_TRUE(outcome.ran);
  EXPECT_NE(outcome.text.find(std::strerror(EACCES)), std::string::npos) << outcome.text;
}

// Only a regular file of sane size is read as settings; a FIFO must not keep the program waiting.
TEST_F(IniStoreTest, WhatIsNoSettingsFileIsRefused) {
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a store
  // that did so would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  EXPECT_THROW(IniStore{file_}, std::runtime_error);
  fs::remove(file_);
  { std::ofstream(file_) << "[Settings]\n"; }
  // Growing the file this way sets its size without writing 64 MiB of data.
  fs::resize_file(file_, 64 * 1024 * 1024);  // sparse
  try {
    IniStore store(file_);
    FAIL() << "a 64 MiB file read as settings";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), EFBIG);
  }
}

TEST_F(IniStoreTest, SaveThroughASymlinkUpdatesItsTarget) {
  const fs::path real = scratch_ / "dotfiles" / "vantora.ini";
  fs::create_directory(scratch_ / "dotfiles");
  WriteText(real, "[Settings]\nPort=1\n");
  // file_ is now a link. Renaming a new file over it would leave a regular file in its place and
  // the real one unchanged; the two checks at the end catch either result.
  fs::create_symlink(real, file_);

  IniStore store(file_);
  store.WriteInteger("Settings", "Port", 3);
  store.Save();
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(ReadText(real), "[Settings]\nPort=3\n");
}

}  // namespace
}  // namespace vantora
