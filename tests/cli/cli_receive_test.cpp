// vantora-cli's receive commands against vti92, as a script would run them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <iterator>

#include "files/ti92_file_format.h"
#include "support/child_process.h"
#include "support/read_file.h"

namespace vantora {
namespace {

using Bytes = std::vector<std::uint8_t>;

void PutWord(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutPadded(Bytes& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// A single-variable file laid out by hand from the format's table.
Bytes SingleFile(const std::string& folder, const std::string& name, std::uint8_t type, const Bytes& data,
                 const std::string& comment) {
  Bytes file{'*', '*', 'T', 'I', '9', '2', '*', '*', 0x01, 0x00};
  PutPadded(file, folder, 8);
  PutPadded(file, comment, 40);
  PutWord(file, 1, 2);
  PutWord(file, 0x52, 4);
  PutPadded(file, name, 8);
  file.insert(file.end(), {type, 0, 0, 0});
  PutWord(file, static_cast<std::uint32_t>(0x52 + data.size() + 8), 4);
  file.insert(file.end(), {0xA5, 0x5A, 0, 0, 0, 0});
  Bytes image{static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size() & 0xFF)};
  image.insert(image.end(), data.begin(), data.end());
  std::uint32_t sum = 0;
  for (const std::uint8_t b : image) sum += b;
  file.insert(file.end(), image.begin(), image.end());
  PutWord(file, sum & 0xFFFF, 2);
  return file;
}

// A backup file: one entry of type 0x1D, a raw block.
Bytes BackupFile(const std::string& rom, const Bytes& image) {
  Bytes file{'*', '*', 'T', 'I', '9', '2', '*', '*', 0x01, 0x00};
  PutPadded(file, "", 8);
  PutPadded(file, "backup", 40);
  PutWord(file, 1, 2);
  PutWord(file, 0x52, 4);
  PutPadded(file, rom, 8);
  file.insert(file.end(), {0x1D, 0, 0, 0});
  PutWord(file, static_cast<std::uint32_t>(0x54 + image.size()), 4);
  file.insert(file.end(), {0xA5, 0x5A});
  std::uint32_t sum = 0;
  for (const std::uint8_t b : image) sum += b;
  file.insert(file.end(), image.begin(), image.end());
  PutWord(file, sum & 0xFFFF, 2);
  return file;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

using test::ReadFile;

class CliReceive : public ::testing::Test {
 protected:
  // Each calculator of a test gets a link of its own: a killed one leaves its link behind.
  void Start(std::vector<std::string> options) {
    link_ = Path("ti92-" + std::to_string(++started_));
    options.insert(options.begin(), {"--link", link_});
    vti92_ = std::make_unique<test::ChildProcess>(VTI92_PATH, options);
    ASSERT_TRUE(vti92_->ReadLine(std::chrono::seconds(10)).has_value()) << vti92_->Err();
  }
  test::RunResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--device", link_});
    return test::RunProgram(VANTORA_CLI_PATH, args, Environment());
  }
  // As Cli, with files limited to `blocks` of 512 bytes: a disk that fills up.
  test::RunResult CliOnAFullDisk(int blocks, std::vector<std::string> args) {
    args.insert(args.begin(), {"-c", "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; exec \"$0\" \"$@\"",
                               VANTORA_CLI_PATH, "--device", link_});
    return test::RunProgram("/bin/sh", args, Environment());
  }
  std::vector<std::string> Environment() const {
    return {"XDG_CONFIG_HOME=" + Path("config"), "XDG_DATA_HOME=" + Path("data")};
  }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

  test::ScratchDir dir_;
  std::string link_;
  int started_ = 0;
  std::unique_ptr<test::ChildProcess> vti92_;
};

TEST_F(CliReceive, DirAndGetOneVariableRoundTripsItsFile) {
  const Bytes text{'h', 'e', 'l', 'l', 'o', 0};
  const Bytes original = SingleFile("main", "abc", 0x0B, text, "hi");
  WriteFile(Path("abc.92t"), original);
  Start({"--load", Path("abc.92t")});

  const auto dir = Cli({"dir"});
  EXPECT_EQ(dir.status, 0) << dir.err;
  EXPECT_EQ(dir.out, "main\\abc\ttext\t8\n");

  const auto get = Cli({"get", "main\\abc", "-o", Path("out.92t"), "--comment", "hi"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(ReadFile(Path("out.92t")), original);
  EXPECT_NE(get.err.find("The received variable(s) was saved into \"out.92t\"."), std::string::npos) << get.err;
}

TEST_F(CliReceive, GetSeveralWritesAGroupWithOrWithoutFolders) {
  WriteFile(Path("a.92t"), SingleFile("main", "a", 0x0B, {'x', 0}, ""));
  WriteFile(Path("c.92s"), SingleFile("prgs", "c", 0x0C, {'y', 'z', 0}, ""));
  Start({"--load", Path("a.92t"), "--load", Path("c.92s")});

  ASSERT_EQ(Cli({"get", "main\\a", "prgs\\c", "-o", Path("g.92g")}).status, 0);
  const Ti92FileLayout group = ReadTi92File(ReadFile(Path("g.92g")), false);
  ASSERT_EQ(group.entries.size(), 4u);
  EXPECT_EQ(group.entries[0].name, "main");
  EXPECT_EQ(group.entries[0].type, 0x1F);
  EXPECT_EQ(group.entries[3].name, "c");
  EXPECT_EQ(group.blocks.at(1).bytes, (Bytes{'y', 'z', 0}));
  EXPECT_EQ(group.comment.rfind("File dated ", 0), 0u);

  ASSERT_EQ(Cli({"get", "main\\a", "prgs\\c", "-o", Path("flat.92g"), "--no-folders"}).status, 0);
  EXPECT_EQ(ReadTi92File(ReadFile(Path("flat.92g")), false).entries.size(), 2u);
}

// With the type given, the variable is asked for at once: no directory listing first, and a
// bare name means the calculator's current folder.
TEST_F(CliReceive, GetWithATypeAsksAtOnce) {
  const Bytes original = SingleFile("main", "abc", 0x0B, {'h', 'i', 0}, "hi");
  WriteFile(Path("abc.92t"), original);
  Start({"--load", Path("abc.92t")});
  for (const std::string type : {"text", "11", "0x0B"}) {
    SCOPED_TRACE(type);
    const auto get = Cli({"get", "main\\abc", "--type", type, "-o", Path("out.92t"), "--comment", "hi"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(ReadFile(Path("out.92t")), original);
    // Only the listing says whether it is locked or archived: the report says that is unknown.
    EXPECT_NE(get.err.find("Whether it is locked or archived is unknown"), std::string::npos) << get.err;
  }
  const auto listed = Cli({"get", "main\\abc", "-o", Path("listed.92t"), "--comment", "hi"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.err.find("unknown"), std::string::npos) << listed.err;
  const auto bad = Cli({"get", "main\\abc", "--type", "textfile", "-o", Path("x.92t")});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--type takes a type name"), std::string::npos) << bad.err;
}

// A bare name is the calculator's current folder's, as the calculator takes it; dir, info and
// get spell a name alike.
TEST_F(CliReceive, ABareNameIsTheCurrentFoldersAndNamesAreSpelledAsGetTakesThem) {
  WriteFile(Path("work.92t"), SingleFile("work", "notes", 0x0B, {'w', 0}, ""));
  WriteFile(Path("main.92t"), SingleFile("main", "notes", 0x0B, {'m', 0}, ""));
  WriteFile(Path("prog.92p"), SingleFile("main", "prog", 0x12, {'p', 0}, ""));
  WriteFile(Path("str.92s"), SingleFile("work", "prog", 0x0C, {'s', 0}, ""));
  Start({"--load", Path("work.92t"), "--load", Path("main.92t"), "--load", Path("prog.92p"), "--load",
         Path("str.92s"), "--current-folder", "work"});

  const auto dir = Cli({"dir"});
  ASSERT_EQ(dir.status, 0) << dir.err;
  EXPECT_NE(dir.out.find("work\\notes\ttext\t"), std::string::npos) << dir.out;

  const auto bare = Cli({"get", "notes", "-o", Path("bare.92t")});
  ASSERT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(ReadTi92File(ReadFile(Path("bare.92t")), false).blocks.at(0).bytes, (Bytes{'w', 0}));
  // Its file names no folder: info names the variable bare, as get takes it.
  const auto bare_info = test::RunProgram(VANTORA_CLI_PATH, {"info", Path("bare.92t")}, Environment());
  EXPECT_NE(bare_info.out.find("\nIncluded variables: 1\n\tnotes\ttext\n"), std::string::npos) << bare_info.out;

  const auto full = Cli({"get", "main\\notes", "-o", Path("full.92t")});
  ASSERT_EQ(full.status, 0) << full.err;
  const auto info = test::RunProgram(VANTORA_CLI_PATH, {"info", Path("full.92t")}, Environment());
  EXPECT_NE(info.out.find("\nIncluded variables: 1\n\tmain\\notes\ttext\n"), std::string::npos) << info.out;

  const auto nowhere = Cli({"get", "gone", "-o", Path("x.92t")});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.err, "There is no variable \"gone\" in any folder of the calculator (vantora-cli dir lists them).\n");
  // Of two types, the one of the current folder is not known here.
  const auto two_types = Cli({"get", "prog", "-o", Path("x.92t")});
  EXPECT_EQ(two_types.status, 1);
  EXPECT_NE(two_types.err.find("name its folder (folder\\name) or give --type"), std::string::npos) << two_types.err;
  EXPECT_FALSE(std::filesystem::exists(Path("x.92t")));
  const auto typed = Cli({"get", "prog", "--type", "string", "-o", Path("s.92s")});
  ASSERT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(ReadTi92File(ReadFile(Path("s.92s")), false).blocks.at(0).bytes, (Bytes{'s', 0}));
}

TEST_F(CliReceive, FailuresAndUsage) {
  Start({});
  const auto missing = Cli({"get", "main\\nothere", "-o", Path("x.92t")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("There is no variable \"main\\nothere\" on the calculator"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("x.92t")));

  EXPECT_EQ(Cli({"get", "main\\a"}).status, 2);
  EXPECT_EQ(Cli({"backup"}).status, 2);
  EXPECT_EQ(Cli({"dir", "extra"}).status, 2);
}

TEST_F(CliReceive, BackupRomVersionAndScreenshot) {
  Bytes image(2100);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13);
  WriteFile(Path("in.92b"), BackupFile("2.03", image));
  Bytes screen(3840, 0);
  screen[0] = 0x80;
  WriteFile(Path("screen.raw"), screen);
  Start({"--rom", "2.03", "--backup", Path("in.92b"), "--screen", Path("screen.raw")});

  const auto romver = Cli({"romver"});
  EXPECT_EQ(romver.status, 0) << romver.err;
  EXPECT_EQ(romver.out, "2.03\n");
  // The ROM version request is ended, not left open: the calculator answers the next one at once.
  const auto dir = Cli({"dir"});
  EXPECT_EQ(dir.status, 0) << dir.err;

  const auto backup = Cli({"backup", "-o", Path("out.92b"), "--comment", "backup"});
  ASSERT_EQ(backup.status, 0) << backup.err;
  EXPECT_EQ(backup.err, "The backup was saved into \"out.92b\".\n");
  const Ti92FileLayout saved = ReadTi92File(ReadFile(Path("out.92b")), true);
  ASSERT_EQ(saved.blocks.size(), 1u);
  const auto info = test::RunProgram(VANTORA_CLI_PATH, {"info", Path("out.92b")}, Environment());
  EXPECT_NE(info.out.find("\nIncluded variables: 1\n\t2.03\tbackup\n"), std::string::npos) << info.out;
  EXPECT_EQ(saved.entries.at(0).name, "2.03");
  // Every byte the calculator sent, to the last.
  EXPECT_EQ(saved.blocks[0].bytes, image);

  ASSERT_EQ(Cli({"screenshot", "-o", Path("s.bmp")}).status, 0);
  ASSERT_EQ(Cli({"screenshot", "-o", Path("s.png")}).status, 0);
  const Bytes bmp = ReadFile(Path("s.bmp"));
  ASSERT_EQ(bmp.size(), 62u + 32u * 128u);
  EXPECT_EQ(bmp[0], 'B');
  // The top row is stored last; its first pixel is black (palette index 0).
  EXPECT_EQ(bmp[62 + 127 * 32], 0x7F);
  EXPECT_EQ(bmp[62], 0xFF);
  const Bytes png = ReadFile(Path("s.png"));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
  EXPECT_EQ(Cli({"screenshot", "-o", Path("s.gif")}).status, 1);
}

// Nothing received is a failure, and a file of that name stays as it was. A variable that comes
// as another type than asked for, or is listed as no variable at all, is not saved.
TEST_F(CliReceive, NothingUsableReceivedFailsAndKeepsTheOldFile) {
  WriteFile(Path("abc.92t"), SingleFile("main", "abc", 0x0B, {'h', 'i', 0}, "hi"));
  WriteFile(Path("empty.92b"), BackupFile("2.01", {}));
  Start({"--load", Path("abc.92t"), "--announce-type", "0x1D", "--backup", Path("empty.92b")});
  const Bytes old{'o', 'l', 'd'};
  WriteFile(Path("b.92b"), old);
  const auto backup = Cli({"backup", "-o", Path("b.92b")});
  EXPECT_EQ(backup.status, 1);
  EXPECT_NE(backup.err.find("The calculator sent an empty backup"), std::string::npos) << backup.err;
  EXPECT_EQ(ReadFile(Path("b.92b")), old);

  const auto typed = Cli({"get", "main\\abc", "--type", "text", "-o", Path("out.92t")});
  EXPECT_EQ(typed.status, 1);
  EXPECT_NE(typed.err.find("came as type 0x1D (backup), not as the type 0x0B (text)"), std::string::npos)
      << typed.err;
  const auto listed = Cli({"get", "main\\abc", "-o", Path("out.92t")});
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.err.find("came as type 0x1D (backup), not as the type 0x0B (text)"), std::string::npos)
      << listed.err;
  const auto asked = Cli({"get", "main\\abc", "--type", "backup", "-o", Path("out.92t")});
  EXPECT_EQ(asked.status, 1);
  EXPECT_NE(asked.err.find("has type 0x1D (backup), which is not a variable's"), std::string::npos) << asked.err;
  EXPECT_FALSE(std::filesystem::exists(Path("out.92t")));

  Start({"--endless-backup"});
  const auto endless = Cli({"backup", "-o", Path("b.92b")});
  EXPECT_EQ(endless.status, 1);
  EXPECT_NE(endless.err.find("The backup goes on past 1025 blocks"), std::string::npos) << endless.err;
  EXPECT_EQ(ReadFile(Path("b.92b")), old);
}

// Names from the calculator cannot move the cursor, retitle the terminal or break the rows.
// They are shown in the calculator's characters: its bytes 0x1B, 0x85 and 0x9B (ESC and C1
// elsewhere) are ⬆, δ and y̅; its control bytes (NUL, tab, BEL) are escaped, none raw.
TEST_F(CliReceive, CalculatorTextIsPrintedWithItsControlBytesEscaped) {
  using namespace std::string_literals;
  WriteFile(Path("odd.92s"), SingleFile("main", "a\x1B]0;x\t", 0x0C, {'y', 0}, ""));
  WriteFile(Path("osc.92s"), SingleFile("m\x9B", "\x1B]0;t\x07", 0x0C, {'y', 0}, ""));
  WriteFile(Path("nul.92s"), SingleFile("main", "a\0b\x85\x9B" "2J"s, 0x0C, {'y', 0}, ""));
  Start({"--load", Path("odd.92s"), "--load", Path("osc.92s"), "--load", Path("nul.92s"), "--rom",
         "2.01\x1B[2J\n\x9B\\"});
  const auto dir = Cli({"dir"});
  EXPECT_EQ(dir.status, 0) << dir.err;
  EXPECT_EQ(dir.out,
            "main\\a⬆]0;x\\x09\tstring\t4\n"
            "main\\a\\x00bδy̅2J\tstring\t4\n"
            "my̅\\⬆]0;t\\x07\tstring\t4\n");
  const auto romver = Cli({"romver"});
  EXPECT_EQ(romver.status, 0) << romver.err;
  EXPECT_EQ(romver.out, "2.01\\x1B[2J\\x0A\\x9B\\x5C\n");
  // A name given on the command line is printed back escaped too.
  const auto get = Cli({"get", "main\\no\x1B]0;x\x07", "-o", Path("x.92t")});
  EXPECT_EQ(get.status, 1);
  EXPECT_NE(get.err.find("There is no variable \"main\\no⬆]0;x\\x07\""), std::string::npos) << get.err;
}

// What a real calculator may answer, as the command line reports it.
TEST_F(CliReceive, RefusalsBusyAndDamagedScreenshotsAreReported) {
  // Listed, but too large for the calculator to send.
  WriteFile(Path("big.92s"), SingleFile("main", "big", 0x0C, Bytes(0xFFFF - 4, 'b'), ""));
  WriteFile(Path("a.92t"), SingleFile("main", "a", 0x0B, {'x', 0}, ""));
  Start({"--load", Path("big.92s"), "--load", Path("a.92t"), "--bad-screen-checksum"});

  const auto get = Cli({"get", "main\\big", "main\\a", "-o", Path("got.92t")});
  EXPECT_EQ(get.status, 1);
  EXPECT_NE(get.err.find("The calculator did not send main\\big: it does not have this variable or will not send it."),
            std::string::npos)
      << get.err;
  EXPECT_NE(get.err.find("Only 1 of 2 variable(s) arrived; they were saved into \"" + Path("got.92t") + "\"."),
            std::string::npos)
      << get.err;
  const Ti92FileLayout got = ReadTi92File(ReadFile(Path("got.92t")), false);
  ASSERT_EQ(got.entries.size(), 1u);
  EXPECT_EQ(got.entries[0].name, "a");

  const auto shot = Cli({"screenshot", "-o", Path("s.bmp")});
  EXPECT_EQ(shot.status, 0) << shot.err;
  EXPECT_NE(shot.err.find("the picture may be damaged"), std::string::npos) << shot.err;
  EXPECT_TRUE(std::filesystem::exists(Path("s.bmp")));

  Start({"--busy"});
  const auto dir = Cli({"dir"});
  EXPECT_EQ(dir.status, 1);
  EXPECT_NE(dir.err.find("The calculator is busy: it answered, but cannot take part in a transfer now."),
            std::string::npos)
      << dir.err;
  EXPECT_EQ(dir.out, "");
}

// A wrong output path is found before the calculator is asked for anything: this one does
// not answer, so a transfer would end in a timeout instead of the message.
TEST_F(CliReceive, TheOutputIsCheckedBeforeTheTransfer) {
  ASSERT_EQ(::mkfifo(Path("pipe.bmp").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder.92b"));
  std::filesystem::create_symlink("nowhere.92t", Path("dangling.92t"));
  Start({"--silent"});
  struct Case {
    std::vector<std::string> args;
    std::string message;
    bool nothing_received = true;  // "Nothing was received." follows
  };
  const std::vector<Case> cases{
      {{"screenshot", "-o", Path("pipe.bmp")},
       "Cannot create file \"" + Path("pipe.bmp") + "\": it is a named pipe (FIFO), not a regular file"},
      {{"screenshot", "-o", Path("s.jpg")}, "Cannot tell the picture format of \"" + Path("s.jpg") + "\"", false},
      {{"backup", "-o", Path("folder.92b")},
       "Cannot create file \"" + Path("folder.92b") + "\": it is a directory, not a regular file"},
      {{"get", "main\\a", "-o", Path("dangling.92t")},
       "Cannot create file \"" + Path("dangling.92t") +
           "\": it is a symbolic link to \"nowhere.92t\", which does not exist"},
      {{"get", "main\\a", "-o", Path("typo/a.92t")},
       "Cannot create file \"" + Path("typo/a.92t") + "\": the folder \"" + Path("typo") + "\" does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const auto result = Cli(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find("Nothing was received.") != std::string::npos, c.nothing_received) << result.err;
    EXPECT_EQ(result.err.find("Timeout"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("not ready"), std::string::npos) << result.err;
  }
  EXPECT_EQ(std::filesystem::status(Path("pipe.bmp")).type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(std::filesystem::is_directory(Path("folder.92b")));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("dangling.92t")));
  EXPECT_FALSE(std::filesystem::exists(Path("nowhere.92t")));
  EXPECT_FALSE(std::filesystem::exists(Path("typo")));
}

TEST_F(CliReceive, WhenTheDiskFillsWhatWasReceivedIsKeptInFiles) {
  // Each variable fits below the limit on its own, the group file of both does not.
  Bytes first(1000);
  Bytes second(1000);
  for (std::size_t i = 0; i < first.size(); ++i) {
    first[i] = static_cast<std::uint8_t>('a' + i % 26);
    second[i] = static_cast<std::uint8_t>('A' + i % 23);
  }
  WriteFile(Path("a.92s"), SingleFile("main", "a", 0x0C, first, ""));
  WriteFile(Path("b.92s"), SingleFile("main", "b", 0x0C, second, ""));
  WriteFile(Path("old.92g"), {'o', 'l', 'd'});
  Start({"--load", Path("a.92s"), "--load", Path("b.92s")});

  const auto get = CliOnAFullDisk(4, {"get", "main\\a", "main\\b", "-o", Path("old.92g"), "--comment", "kept"});
  EXPECT_EQ(get.status, 1);
  EXPECT_NE(get.err.find("File too large"), std::string::npos) << get.err;
  const std::string kept = Path("old.92g.received");
  EXPECT_NE(get.err.find("What was received is kept in \"" + kept + "\", one file per variable."), std::string::npos)
      << get.err;
  EXPECT_EQ(ReadFile(Path("old.92g")), (Bytes{'o', 'l', 'd'}));
  for (const auto& [file, data] : {std::pair{"main.a.92s", first}, {"main.b.92s", second}}) {
    SCOPED_TRACE(file);
    const Ti92FileLayout layout = ReadTi92File(ReadFile(kept + "/" + file), false);
    EXPECT_EQ(layout.default_folder, "main");
    EXPECT_EQ(layout.comment, "kept");
    ASSERT_EQ(layout.blocks.size(), 1u);
    EXPECT_EQ(layout.blocks[0].bytes, data);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kept), {}), 2);
}

}  // namespace
}  // namespace vantora
