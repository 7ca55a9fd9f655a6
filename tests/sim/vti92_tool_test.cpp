/*
 * Runs the vti92 program as a child process and checks it from outside: exit code, output, the
 * files it writes and the bytes it exchanges on its pseudo terminal. Vti92Process starts the child
 * and catches its output, while the fixture gives each test a scratch directory for the link and
 * input files. A serving test first reads the ready line, because the link can be relied on only
 * after it, then opens a PtyClient and plays the PC's side of the protocol, and finally sends a
 * signal and waits for exit code 0. Tests of bad input expect exit code 1 or 2, a message and no
 * link.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "pty_client.h"
#include "test_bytes.h"
#include "support/eventually.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child gets
// the environment of the test.
extern char** environ;

namespace vantora::sim {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// vti92 as a child process with its standard output and error on pipes.
class Vti92Process {
 public:
  explicit Vti92Process(const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    // With close-on-exec the child does not inherit the pipe descriptors themselves; only the
    // copies made on 1 and 2 survive, since dup2 clears the flag on them.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // This vector owns the characters that argv points to, so it must stay alive and unchanged
    // until the spawn call has returned. The program's path comes first, as argument 0.
    std::vector<std::string> all{VTI92_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    // The argument list ends at a null pointer; nothing else tells its length.
    argv.push_back(nullptr);
    // posix_spawn returns an error number and does not set errno. The pid is put back to -1 on
    // failure so that the destructor does not signal or wait for a process that was never made.
    if (::posix_spawn(&pid_, VTI92_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    // The write ends have to be closed here too: a pipe reports its end only when no process holds
    // a write end, and ReadLine and Drain would otherwise wait on a child that is long gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

  ~Vti92Process() {
    // Once Wait has collected the status the pid no longer belongs to this object and may be given
    // to another process, so only a child without a status is killed. The waitpid after it keeps a
    // zombie from staying behind.
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }

  bool Started() const { return pid_ > 0; }

  // One line of standard output, or nullopt when none came (a hang guard).
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = 10s) {
    // Reads one byte at a time so that nothing after the newline is taken from the pipe;
    // RestOfOutput can then show whether more was printed. An unfinished line is dropped when the
    // output ends or the time is up.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The remaining time is worked out anew for each byte, so the timeout holds for the whole
      // line and does not start again with every character.
      pollfd fds{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&fds, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char c = 0;
      if (::read(out_, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line;
      line += c;
    }
  }

  // Everything left on a pipe once the process has ended.
  static std::string Drain(int fd) {
    // Blocks until the child's end is closed, so it is called after Wait. Wait does not read the
    // pipes, so a child that prints more than a pipe can hold would stall before it ends.
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    return text;
  }
  std::string RestOfOutput() { return Drain(out_); }
  std::string Errors() { return Drain(err_); }

  // The exit code, or nullopt when it did not end (killed then) or ended by a signal.
  std::optional<int> Wait(std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // WNOHANG returns at once while the child still runs, which lets the loop keep its deadline;
      // waitpid itself has no timeout.
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        // Stored even when a signal ended the child, since it has been reaped in that case too and
        // the destructor must leave the pid alone.
        status_ = status;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return std::nullopt;
      }
      std::this_thread::sleep_for(10ms);
    }
    // The child still runs here. status_ stays empty, so the destructor kills and reaps it.
    return std::nullopt;
  }

  // Needs a running child, because kill takes a pid of -1 to mean every process it may signal. The
  // tests therefore assert that the ready line came before they call this; after a failed spawn
  // that line never arrives.
  void Signal(int signal) { ::kill(pid_, signal); }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  // Set only by Wait; empty means that the child has not been reaped.
  std::optional<int> status_;
};

// The scratch directory holds the link, the input files and the dump of one test and goes away
// with it, so tests running side by side do not meet on a path.
class Vti92Tool : public ::testing::Test {
 protected:
  Vti92Tool() {
    std::string pattern = (fs::temp_directory_path() / "vti92-tool-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) scratch_ = pattern;
  }
  ~Vti92Tool() override {
    std::error_code error;
    fs::remove_all(scratch_, error);
  }
  fs::path scratch_;
};

TEST_F(Vti92Tool, ServesOnTheLinkUntilTerminatedThenRemovesIt) {
  // Both runs use the same path, so the second also shows that the first left nothing in its way.
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const fs::path link = scratch_ / "ti92";
    Vti92Process vti92({"--link", link.string()});
    ASSERT_TRUE(vti92.Started());
    const std::optional<std::string> ready = vti92.ReadLine();
    ASSERT_TRUE(ready.has_value());

    ASSERT_TRUE(fs::is_symlink(link));
    // The target is read while the program runs, as the link is gone after the signal; the ready
    // line must name this very terminal.
    const fs::path slave = fs::read_symlink(link);
    EXPECT_EQ(*ready, "vti92: ready on " + link.string() + " (" + slave.string() + "): TI-92, ROM 2.01");
    EXPECT_EQ(slave.parent_path(), "/dev/pts");
    // is_character_file follows the link, so this proves that the terminal behind it exists.
    EXPECT_TRUE(fs::is_character_file(link));

    {
      // The inner block closes the client before the signal is sent, so the program ends with no
      // PC attached.
      test::PtyClient pc(link.string());
      ASSERT_TRUE(pc.IsOpen());
      ASSERT_TRUE(pc.Write({0x09, 0x68, 0x00, 0x00}));
      // The ready check 0x68 is answered with an ACK whose status is 0, which means not busy.
      EXPECT_EQ(pc.Read(4), (Bytes{0x89, 0x56, 0x00, 0x00}));
    }

    vti92.Signal(signal);
    EXPECT_EQ(vti92.Wait(), std::optional<int>(0));
    // symlink_status looks at the link itself. A plain exists would follow it and call a leftover
    // link absent once its terminal has closed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(vti92.RestOfOutput(), "");  // exactly one line
    EXPECT_EQ(vti92.Errors(), "");
  }
}

TEST_F(Vti92Tool, SilentTakesPacketsWithoutAnswering) {
  const fs::path link = scratch_ / "ti92";
  Vti92Process vti92({"--silent", "--link", link.string()});
  ASSERT_TRUE(vti92.ReadLine().has_value());
  test::PtyClient pc(link.string());
  // The same ready check gets an ACK from a program without --silent, so the quiet that follows
  // comes from the option.
  ASSERT_TRUE(pc.Write({0x09, 0x68, 0x00, 0x00}));
  // Waits for a stretch of silence and not for a number of bytes, since an empty result is what is
  // wanted.
  EXPECT_TRUE(pc.ReadUntilQuiet(150ms).empty());
  vti92.Signal(SIGTERM);
  EXPECT_EQ(vti92.Wait(), std::optional<int>(0));
}

TEST_F(Vti92Tool, HelpPrintsUsage) {
  // Help needs no --link and ends with 0, although a missing link is a usage error otherwise.
  Vti92Process vti92({"--help"});
  EXPECT_EQ(vti92.Wait(), std::optional<int>(0));
  const std::string usage = vti92.RestOfOutput();
  // rfind with position 0 can match only at the start of the text, so the usage line has to come
  // first.
  EXPECT_EQ(usage.rfind("Usage: vti92 --link PATH [--silent]", 0), 0u);
  for (const char* option : {"--load FILE", "--rom TEXT", "--screen FILE", "--backup FILE", "--baud N", "--version",
                             "--current-folder NAME", "--busy", "--memory-size N", "--lock FOLDER\\NAME",
                             "--bad-screen-checksum", "--announce-type N", "--endless-backup", "--model MODEL",
                             "ti92p (TI-92 Plus)", "ti89t (TI-89 Titanium)", "--os VERSION", "--archive FOLDER\\NAME",
                             "--app NAME", "--low-battery"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

TEST_F(Vti92Tool, VersionPrintsNameAndVersionAndServesNothing) {
  const fs::path link = scratch_ / "ti92";
  // In the second case a valid link path is given as well, and --version must still win: it
  // prints, ends and creates nothing.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"--link", link.string(), "--version"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    Vti92Process vti92(args);
    EXPECT_EQ(vti92.Wait(), std::optional<int>(0));
    const std::string out = vti92.RestOfOutput();
    // regex_match covers the whole text, so anything printed besides the one line makes it fail.
    EXPECT_TRUE(std::regex_match(out, std::regex("vti92 [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << out;
    EXPECT_EQ(vti92.Errors(), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  }
}

TEST_F(Vti92Tool, BadUsageIsOneLineNamingTheWordThenTheWayToTheHelp) {
  const std::string link = (scratch_ / "ti92").string();
  struct Case {
    std::vector<std::string> args;
    std::string named;  // what the one line must say
  };
  // Many rows use the form --option=value and others two words, so both ways of reading a value
  // are covered. The limits are tested just outside: 16777217 is one above the largest memory
  // size, and ninechars is one character too long. Giving an option twice is an error even when
  // both values are equal, as with --memory-size=9.
  const std::vector<Case> cases = {
      {{}, "--link PATH is needed"},
      {{"--link"}, "--link needs a value"},
      {{"--silent"}, "--link PATH is needed"},
      {{"--link", link, "--bogus"}, "unknown option \"--bogus\""},
      {{"extra", "--link", link}, "unexpected argument \"extra\""},
      {{"--link", ""}, "--link needs a path"},
      {{"--link", link, "--link", link}, "--link may be given only once"},
      {{"--link", link, "--load"}, "--load needs a value"},
      {{"--link", link, "--rom"}, "--rom needs a value"},
      {{"--link", link, "--baud", "0"}, "--baud wants a whole number from 1 to 10000000, not \"0\""},
      {{"--link", link, "--baud", "abc"}, "--baud wants a whole number from 1 to 10000000, not \"abc\""},
      {{"--link", link, "--baud=9600x"}, "not \"9600x\""},
      {{"--link", link, "--screen", "a", "--screen", "b"}, "--screen may be given only once"},
      {{"--link", link, "--backup=a", "--backup=b"}, "--backup may be given only once"},
      {{"--link", link, "--current-folder"}, "--current-folder needs a value"},
      {{"--link", link, "--current-folder=a", "--current-folder=b"}, "--current-folder may be given only once"},
      {{"--link", link, "--memory-size", "lots"}, "--memory-size wants a number of bytes from 0 to 16777216, not \"lots\""},
      {{"--link", link, "--memory-size", "-1"}, "not \"-1\""},
      {{"--link", link, "--memory-size=16777217"}, "not \"16777217\""},
      {{"--link", link, "--memory-size=9", "--memory-size=9"}, "--memory-size may be given only once"},
      {{"--link", link, "--current-folder", "ninechars"}, "--current-folder wants a name of 1 to 8 characters"},
      {{"--link", link, "--current-folder="}, "not \"\""},
      {{"--link", link, "--lock"}, "--lock needs a value"},
      {{"--link", link, "--lock", "x"}, "--lock wants FOLDER\\NAME, not \"x\""},
      {{"--link", link, "--lock", "main\\"}, "not \"main\\\""},
      {{"--link", link, "--lock", "\\x"}, "not \"\\x\""},
      {{"--link", link, "--lock", "main\\ninechars"}, "not \"main\\ninechars\""},
      {{"--link", link, "--model", "ti83"}, "--model is ti92, ti92p, v200, ti89 or ti89t, not \"ti83\""},
      {{"--link", link, "--model=TI89"}, "not \"TI89\""},
      {{"--link", link, "--model", "ti89", "--model", "ti89"}, "--model may be given only once"},
      {{"--link", link, "--os"}, "--os needs a value"},
      {{"--link", link, "--archive", "x"}, "--archive wants FOLDER\\NAME"},
      {{"--link", link, "--app", "ninechars"}, "--app wants a name of 1 to 8 characters"},
      {{"--link", link, "--model", "ti89", "--clock", "2027-03-04"}, "--clock wants \"YYYY-MM-DD HH:MM:SS\""},
      {{"--link", link, "--model", "ti89", "--clock", "2027-03-04T05:06:07"}, "not \"2027-03-04T05:06:07\""},
      {{"--link", link, "--model", "ti89", "--clock", "2027-3-4 5:06:07xx"}, "--clock wants"},
      {{"--link", link, "--model", "ti89", "--next-os"}, "--next-os needs a value"},
      {{"--link", link, "--model", "ti89", "--id"}, "--id needs a value"},
      {{"--link", link, "--rom", "1.0", "--model", "ti89"}, "--rom is for the TI-92"}};
  // The first part cannot contain a newline, so the complaint has to fit on one line and be
  // followed by exactly the hint.
  const std::regex one_line("vti92: [^\n]+\nTry 'vti92 --help'\\.\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Vti92Process vti92(c.args);
    // Code 2 stands for wrong usage; a file that cannot be used gives 1.
    EXPECT_EQ(vti92.Wait(), std::optional<int>(2));
    const std::string errors = vti92.Errors();
    EXPECT_TRUE(std::regex_match(errors, one_line)) << errors;
    EXPECT_NE(errors.find(c.named), std::string::npos) << errors;
    EXPECT_EQ(vti92.RestOfOutput(), "");
    // Most rows contain a usable link path, so this shows that all arguments are checked before
    // anything is created.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  }
}

TEST_F(Vti92Tool, AnExistingFileAtThePathFailsAndIsLeftAlone) {
  const fs::path file = scratch_ / "ti92";
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before the program starts.
  std::ofstream(file) << "not a calculator\n";
  Vti92Process vti92({"--link", file.string()});
  // The command line is correct here, so the failure counts as one of the run and gives 1, not 2.
  EXPECT_EQ(vti92.Wait(), std::optional<int>(1));
  const std::string errors = vti92.Errors();
  EXPECT_NE(errors.find(file.string()), std::string::npos);
  EXPECT_NE(errors.find("already exists"), std::string::npos);
  EXPECT_EQ(vti92.RestOfOutput(), "");
  // Checked without following links, so a file swapped for a link would be noticed; the content
  // read below shows that it was not rewritten either.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  std::string content;
  std::getline(std::ifstream(file), content);
  EXPECT_EQ(content, "not a calculator");
}

TEST_F(Vti92Tool, ReplacesAStaleLinkFromAnEarlierRun) {
  const fs::path link = scratch_ / "ti92";
  // The target does not exist, as after a run that ended without removing its link. A link like
  // this may be replaced, unlike the regular file of the test before.
  fs::create_symlink("/dev/pts/no-such-pty", link);
  Vti92Process vti92({"--link", link.string()});
  ASSERT_TRUE(vti92.ReadLine().has_value());
  EXPECT_EQ(fs::read_symlink(link).parent_path(), "/dev/pts");
  // The target has to be a new terminal, not just some path below /dev/pts.
  EXPECT_NE(fs::read_symlink(link), "/dev/pts/no-such-pty");
  vti92.Signal(SIGTERM);
  EXPECT_EQ(vti92.Wait(), std::optional<int>(0));
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

// A 240 x 128 P4 picture with a diagonal line of dark pixels; the screen bytes it gives.
std::pair<Bytes, Bytes> DiagonalPicture() {
  const std::string header = "P4\n240 128\n";
  Bytes screen(3840, 0);
  // One pixel for each row, one column further right each time. For y = 9 it is byte 9 * 30 + 1 =
  // 271 and bit 0x80 >> 1 = 0x40.
  for (std::size_t y = 0; y < 128; ++y) screen[y * 30 + y / 8] |= static_cast<std::uint8_t>(0x80 >> (y % 8));
  Bytes file(header.begin(), header.end());
  // P4 stores eight pixels to a byte, highest bit first and 1 for dark, which is the screen's own
  // layout, so the same bytes serve as file content and as the expected answer.
  file.insert(file.end(), screen.begin(), screen.end());
  return {file, screen};
}

// A folder entry carries no data; the variables listed after it in a group belong to prgs.
const test::FileEntry kFolder{"prgs", 0, {}, true};

TEST_F(Vti92Tool, LoadRomScreenAndBaudShapeWhatTheCalculatorSends) {
  test::WriteFile(scratch_ / "group.92g",
                  test::BuildTi92File("", {kFolder, {"hello", 0x12, {0x01, 0xE9, 0x22}}, {"two", 0x0B, {7}}}));
  // This file has no folder entry, so its variable goes to the folder in the header, notes. The
  // group file above takes the other way, through kFolder.
  test::WriteFile(scratch_ / "note.92t", test::BuildTi92File("notes", {{"note", 0x0B, {'h', 'i'}}}));
  const auto [picture, screen] = DiagonalPicture();
  test::WriteFile(scratch_ / "screen.pbm", picture);
  const fs::path link = scratch_ / "ti92";
  // One --load is written as two words and one with an equals sign; the option may be repeated and
  // both files have to be loaded.
  Vti92Process vti92({"--link", link.string(), "--load", (scratch_ / "group.92g").string(),
                      "--load=" + (scratch_ / "note.92t").string(), "--rom", "9.99 test",
                      "--screen", (scratch_ / "screen.pbm").string(), "--baud", "115200"});
  ASSERT_TRUE(vti92.ReadLine().has_value());
  test::PtyClient pc(link.string());
  ASSERT_TRUE(pc.IsOpen());

  struct Wanted {
    std::string name;
    std::uint8_t type;
    Bytes data;
  };
  // Each round is a full transfer: request and ACK, header, the PC's ACK and CTS, ACK, data, the
  // PC's ACK, EOT and a last ACK. A reply left unread would be taken for the answer to the next
  // step.
  for (const Wanted& wanted : {Wanted{"prgs\\hello", 0x12, {0x01, 0xE9, 0x22}},
                               Wanted{"notes\\note", 0x0B, {'h', 'i'}}}) {
    SCOPED_TRACE(wanted.name);
    ASSERT_TRUE(pc.Write(test::PcRequest(wanted.type, wanted.name)));
    EXPECT_EQ(pc.Read(4), test::kCalcAck);
    const std::string bare = wanted.name.substr(wanted.name.find('\\') + 1);
    // The request names folder and variable, but the header carries the bare name. Its size is the
    // data plus 2 for the length in front: 5 for the three bytes of hello.
    EXPECT_EQ(pc.ReadCalcPacket(),
              test::DataPacket(0x89, 0x06, test::VarHeaderData(wanted.data.size() + 2, wanted.type, bare)));
    ASSERT_TRUE(pc.Write(test::Concat({test::kPcAck, {0x09, 0x09, 0x00, 0x00}})));
    EXPECT_EQ(pc.Read(4), test::kCalcAck);
    // A data packet starts with four zero bytes and the big-endian length. For hello that gives 00
    // 00 00 00 00 03 01 E9 22.
    Bytes image{0, 0, 0, 0, 0, static_cast<std::uint8_t>(wanted.data.size())};
    image.insert(image.end(), wanted.data.begin(), wanted.data.end());
    EXPECT_EQ(pc.ReadCalcPacket(), test::DataPacket(0x89, 0x15, image));
    ASSERT_TRUE(pc.Write(test::kPcAck));
    EXPECT_EQ(pc.Read(4), test::kCalcEot);
    ASSERT_TRUE(pc.Write(test::kPcAck));
  }

  // The ROM version is the name of the backup's first header.
  ASSERT_TRUE(pc.Write(test::PcRequest(0x1D, "main\\backup")));
  EXPECT_EQ(pc.Read(4), test::kCalcAck);
  const Bytes header = pc.ReadCalcPacket();
  // The fixed parts take 12 bytes, so a longer packet has a name and the range below is valid.
  ASSERT_GT(header.size(), 12u);
  // The name starts after 4 bytes of packet head, 4 of size, 1 of type and 1 of name length; the
  // last 2 bytes are the checksum.
  EXPECT_EQ(std::string(header.begin() + 10, header.end() - 2), "9.99 test");

  // The header is deliberately not acknowledged: the screenshot request arrives in the middle of
  // the backup.
  ASSERT_TRUE(pc.Write({0x09, 0x6D, 0x00, 0x00}));
  // The abandoned backup ends on the screenshot request, which is answered in full.
  EXPECT_EQ(pc.Read(4), test::kCalcAck);
  EXPECT_EQ(pc.ReadCalcPacket(), test::DataPacket(0x89, 0x15, screen));
  ASSERT_TRUE(pc.Write(test::kPcAck));

  vti92.Signal(SIGTERM);
  EXPECT_EQ(vti92.Wait(), std::optional<int>(0));
  EXPECT_EQ(vti92.Errors(), "");
}

TEST_F(Vti92Tool, BackupFileIsWhatTheBackupSends) {
  Bytes image(1500);
  // The values repeat every 251 bytes, which does not divide 1024, so a block sent twice or from
  // the wrong place would not match.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i % 251);
  test::WriteFile(scratch_ / "memory.92b", test::BuildTi92File("", {{"2.01", 0x1D, image}}));
  const fs::path link = scratch_ / "ti92";
  Vti92Process vti92({"--backup", (scratch_ / "memory.92b").string(), "--link", link.string()});
  ASSERT_TRUE(vti92.ReadLine().has_value());
  test::PtyClient pc(link.string());

  ASSERT_TRUE(pc.Write(test::PcRequest(0x1D, "main\\backup")));
  EXPECT_EQ(pc.Read(4), test::kCalcAck);
  Bytes received;
  // The 1500 bytes go out in blocks of 1024 and 476, each with its own header that gives the size
  // of that block only.
  for (const std::size_t block : {std::size_t{1024}, std::size_t{476}}) {
    EXPECT_EQ(pc.ReadCalcPacket(), test::DataPacket(0x89, 0x06, test::VarHeaderData(block, 0x1D, "2.01")));
    ASSERT_TRUE(pc.Write(test::Concat({test::kPcAck, {0x09, 0x09, 0x00, 0x04}})));
    EXPECT_EQ(pc.Read(4), test::kCalcAck);
    const Bytes data = pc.ReadCalcPacket();
    // Makes sure that the range below is valid: 4 bytes of packet head, 4 leading bytes and 2 of
    // checksum surround the data.
    ASSERT_GT(data.size(), 10u);
    received.insert(received.end(), data.begin() + 8, data.end() - 2);
    // After the first block this ACK brings the next header, after the second the EOT, which is
    // why the EOT is read outside the loop.
    ASSERT_TRUE(pc.Write(test::kPcAck));
  }
  EXPECT_EQ(pc.Read(4), test::kCalcEot);
  ASSERT_TRUE(pc.Write(test::kPcAck));
  // The blocks put together must give the image of the file, with no header or checksum left in
  // between.
  EXPECT_EQ(received, image);
  vti92.Signal(SIGTERM);
  EXPECT_EQ(vti92.Wait(), std::optional<int>(0));
}

TEST_F(Vti92Tool, BusyLockMemorySizeCurrentFolderAndBadScreenChecksumShowOnTheWire) {
  const fs::path link = scratch_ / "ti92";
  Vti92Process vti92({"--link", link.string(), "--busy", "--lock", "main\\x", "--memory-size", "20",
                      "--current-folder", "notes", "--bad-screen-checksum"});
  ASSERT_TRUE(vti92.ReadLine().has_value());
  test::PtyClient pc(link.string());
  ASSERT_TRUE(pc.IsOpen());

  ASSERT_TRUE(pc.Write({0x09, 0x68, 0x00, 0x00}));
  // The status is little-endian, so the bytes 00 01 are 0x0100; a calculator that is not busy
  // answers 00 00.
  EXPECT_EQ(pc.Read(4), (Bytes{0x89, 0x56, 0x00, 0x01}));

  // Locked, then too big for the 20 bytes: SKIP with reason 2, then 3, each acknowledged.
  struct Refused {
    std::string name;
    std::size_t size;
    std::uint8_t reason;
  };
  // The first variable has 4 bytes and would fit, so only the lock can be the reason. The second
  // is not locked but is one byte larger than the memory of 20.
  for (const Refused& refused : {Refused{"main\\x", 4, 0x02}, Refused{"main\\y", 21, 0x03}}) {
    SCOPED_TRACE(refused.name);
    ASSERT_TRUE(pc.Write(test::DataPacket(0x09, 0x06, test::VarHeaderData(refused.size, 0x0B, refused.name))));
    // 11 bytes are the ACK of 4 and a SKIP packet of 7: 4 bytes of head, the reason and 2 of
    // checksum.
    EXPECT_EQ(pc.Read(11), test::Concat({test::kCalcAck, test::DataPacket(0x89, 0x36, {refused.reason})}));
    ASSERT_TRUE(pc.Write(test::kPcAck));
  }

  // A bare name that fits lands in notes: asked for there, it comes back.
  const Bytes data{0, 0, 0, 0, 0, 2, 'h', 'i'};
  ASSERT_TRUE(pc.Write(test::DataPacket(0x09, 0x06, test::VarHeaderData(4, 0x0B, "memo"))));
  // ACK and CTS arrive together: the variable is accepted and its data may follow.
  EXPECT_EQ(pc.Read(8), test::Concat({test::kCalcAck, {0x89, 0x09, 0x00, 0x00}}));
  ASSERT_TRUE(pc.Write(test::Concat({test::kPcAck, test::DataPacket(0x09, 0x15, data)})));
  EXPECT_EQ(pc.Read(4), test::kCalcAck);
  // The EOT closes the PC's transfer; only after its ACK is the variable asked for again.
  ASSERT_TRUE(pc.Write({0x09, 0x92, 0x00, 0x00}));
  EXPECT_EQ(pc.Read(4), test::kCalcAck);
  ASSERT_TRUE(pc.Write(test::PcRequest(0x0B, "notes\\memo")));
  EXPECT_EQ(pc.Read(4), test::kCalcAck);
  EXPECT_EQ(pc.ReadCalcPacket(), test::DataPacket(0x89, 0x06, test::VarHeaderData(4, 0x0B, "memo")));
  ASSERT_TRUE(pc.Write(test::Concat({test::kPcAck, {0x09, 0x09, 0x00, 0x00}})));
  EXPECT_EQ(pc.Read(4), test::kCalcAck);
  EXPECT_EQ(pc.ReadCalcPacket(), test::DataPacket(0x89, 0x15, data));
  ASSERT_TRUE(pc.Write(test::kPcAck));
  EXPECT_EQ(pc.Read(4), test::kCalcEot);
  ASSERT_TRUE(pc.Write(test::kPcAck));

  // The blank screen's bytes with a checksum of 1 in place of 0.
  ASSERT_TRUE(pc.Write({0x09, 0x6D, 0x00, 0x00}));
  EXPECT_EQ(pc.Read(4), test::kCalcAck);
  // The length bytes 00 0F are 0x0F00 = 3840. The packet is put together by hand because
  // DataPacket would add the correct checksum.
  Bytes screen{0x89, 0x15, 0x00, 0x0F};
  screen.resize(4 + 3840, 0);
  screen.insert(screen.end(), {0x01, 0x00});
  EXPECT_EQ(pc.ReadCalcPacket(), screen);
  ASSERT_TRUE(pc.Write(test::kPcAck));

  vti92.Signal(SIGTERM);
  EXPECT_EQ(vti92.Wait(), std::optional<int>(0));
  EXPECT_EQ(vti92.Errors(), "");
}

TEST_F(Vti92Tool, AFileThatCannotBeUsedFailsBeforeTheLinkIsMade) {
  // A correct P4 picture of 8 by 2 pixels with both of its rows, so only the size can be the
  // reason for refusing it.
  test::WriteFile(scratch_ / "small.pbm", Bytes{'P', '4', ' ', '8', ' ', '2', '\n', 0xFF, 0x00});
  test::WriteFile(scratch_ / "notes.txt", Bytes(100, 'x'));
  test::WriteFile(scratch_ / "single.92t", test::BuildTi92File("main", {{"a", 0x0B, {1}}}));
  const std::string link = (scratch_ / "ti92").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"--screen", (scratch_ / "small.pbm").string()}, "is 8 x 2 pixels; the screen is 240 x 128"},
      {{"--load", (scratch_ / "notes.txt").string()}, "is not a variable file of the TI-92 family"},
      {{"--backup", (scratch_ / "single.92t").string()}, "holds no backup"},
      {{"--load", (scratch_ / "missing.92g").string()}, "cannot read"},
      {{"--archive", "main\\zz"}, "no such variable was loaded"},
      {{"--model", "ti89", "--os", "2.9"}, "an OS version is written as 2.09"},
      {{"--model", "ti89", "--next-os", "3"}, "an OS version is written as 2.09"},
      {{"--model", "ti89", "--clock", "2027-02-01 24:00:00"}, "not a time the calculator's clock can show"},
      {{"--model", "ti89", "--app-file", (scratch_ / "notes.txt").string()}, "not a Flash file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The link path is good and comes first in each case, so the missing link at the end shows
    // that files and values are checked before it is made.
    std::vector<std::string> args{"--link", link};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Vti92Process vti92(args);
    // These command lines are well formed, and what fails is the content of a file or the meaning
    // of a value, hence 1 and not 2.
    EXPECT_EQ(vti92.Wait(), std::optional<int>(1));
    const std::string errors = vti92.Errors();
    EXPECT_NE(errors.find("vti92: "), std::string::npos) << errors;
    // The last argument is the file or the value at fault, and the message has to repeat it.
    EXPECT_NE(errors.find(c.args.back()), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_EQ(vti92.RestOfOutput(), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  }
}

}  // namespace
}  // namespace vantora::sim

namespace vantora::sim {
namespace {

// The file's bytes once it exists and holds what is wanted; a hang guard, not a timing check.
bool WaitForFile(const fs::path& path, const Bytes& wanted) {
  // The whole content is compared on each try, so a file that is missing or only half written just
  // leads to another try.
  return vantora::test::Eventually([&] {
    std::ifstream in(path, std::ios::binary);
    return in && Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()} == wanted;
  });
}

TEST_F(Vti92Tool, DumpDirShowsEveryVariableHeldAndTheLastBackup) {
  const Bytes loaded{1, 2, 3};
  test::WriteFile(scratch_ / "x.92g", test::BuildTi92File("", {{"mine", 0, {}, true}, {"x", 0x00, loaded}}));
  const fs::path dump = scratch_ / "dump";
  const fs::path link = scratch_ / "ti92";
  // The dump directory has not been created by the test; the program has to make it and a folder
  // below it for each calculator folder.
  Vti92Process vti92({"--link", link.string(), "--load", (scratch_ / "x.92g").string(), "--dump-dir",
                      dump.string()});
  ASSERT_TRUE(vti92.ReadLine().has_value());
  test::PtyClient pc(link.string());
  // What was loaded is there from the start.
  EXPECT_TRUE(WaitForFile(dump / "mine" / "x.92e", test::BuildTi92File("mine", {{"x", 0x00, loaded}})));

  // A text variable sent into a new folder.
  const Bytes text{0, 1, ' ', 'h', 'i', 0, 0xE0};
  // The length in front is 7, the size of the text; the header below announces 9, with the length
  // field counted.
  Bytes data{0, 0, 0, 0, 0, static_cast<std::uint8_t>(text.size())};
  data.insert(data.end(), text.begin(), text.end());
  // The name contains a folder that the calculator does not hold yet, so receiving the variable
  // must create it.
  ASSERT_TRUE(pc.Write(test::DataPacket(0x09, 0x06, test::VarHeaderData(text.size() + 2, 0x0B, "notes\\memo"))));
  EXPECT_EQ(pc.Read(8), test::Concat({test::kCalcAck, {0x89, 0x09, 0x00, 0x00}}));
  ASSERT_TRUE(pc.Write(test::Concat({test::kPcAck, test::DataPacket(0x09, 0x15, data)})));
  EXPECT_EQ(pc.Read(4), test::kCalcAck);
  ASSERT_TRUE(pc.Write({0x09, 0x92, 0x00, 0x00}));
  EXPECT_EQ(pc.Read(4), test::kCalcAck);
  // The dumped file is a complete variable file with the folder in its header, which could be
  // loaded again. Type 0x0B becomes .92t, while 0x00 above became .92e.
  EXPECT_TRUE(WaitForFile(dump / "notes" / "memo.92t", test::BuildTi92File("notes", {{"memo", 0x0B, text}})));
  EXPECT_TRUE(fs::exists(dump / "mine" / "x.92e"));

  // A restored backup clears the variables: their files go, the backup's comes.
  Bytes image(1100);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i % 13);
  Bytes header;
  // The opening header has only the total size and the type, with no name.
  test::PutLe32(header, image.size());
  header.push_back(0x1D);
  ASSERT_TRUE(pc.Write(test::DataPacket(0x09, 0x06, header)));
  EXPECT_EQ(pc.Read(4), test::kCalcAck);
  // Two rounds for the 1100 bytes: 1024 at offset 0 and the remaining 76 at offset 1024.
  for (std::size_t at = 0; at < image.size(); at += 1024) {
    // The header before each block, written out: 5 bytes of data, a size of 0 and type 0x1D, and a
    // checksum that is 0x1D as well because the other bytes are zero.
    ASSERT_TRUE(pc.Write({0x09, 0x06, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1D, 0x1D, 0x00}));
    EXPECT_EQ(pc.Read(8), test::Concat({test::kCalcAck, {0x89, 0x09, 0x00, 0x00}}));
    const auto begin = image.begin() + static_cast<std::ptrdiff_t>(at);
    // Cuts the second block at the end of the image; 1024 + 1024 would lie past it.
    const auto end = image.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1024, image.size()));
    ASSERT_TRUE(pc.Write(test::Concat({test::kPcAck, test::DataPacket(0x09, 0x15, Bytes(begin, end))})));
    EXPECT_EQ(pc.Read(4), test::kCalcAck);
  }
  ASSERT_TRUE(pc.Write({0x09, 0x92, 0x00, 0x00}));
  // This wait has to come first: the checks below look only once, so they rely on the old files
  // being gone by the time the backup file is complete.
  EXPECT_TRUE(WaitForFile(dump / "backup.92b", test::BuildTi92File("main", {{"2.01", 0x1D, image}})));
  EXPECT_FALSE(fs::exists(dump / "notes" / "memo.92t"));
  EXPECT_FALSE(fs::exists(dump / "mine"));
  vti92.Signal(SIGTERM);
  EXPECT_EQ(vti92.Wait(), std::optional<int>(0));
}

TEST_F(Vti92Tool, ModelOsAttributesAndApplicationsShowOnTheWire) {
  // The three variables end up with their attributes in different ways: arch from the byte 3 in
  // the file, plain through --archive and guard through --lock.
  test::WriteFile(scratch_ / "g.v2g", test::BuildTi92File("main", {{"arch", 0x0B, {1}, false, 3}, {"plain", 0x0B, {2}},
                                                                   {"guard", 0x0B, {3}}},
                                                          "**TI92P*"));
  const fs::path link = scratch_ / "v200";
  const fs::path dump = scratch_ / "dump";
  Vti92Process vti92({"--link", link.string(), "--model", "v200", "--os=2.07", "--app", "tool", "--load",
                      (scratch_ / "g.v2g").string(), "--archive", "main\\plain", "--lock", "main\\guard",
                      "--dump-dir", dump.string()});
  const std::optional<std::string> ready = vti92.ReadLine();
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ(*ready, "vti92: ready on " + link.string() + " (" + fs::read_symlink(link).string() +
                        "): Voyage 200, OS 2.07");
  // What it holds, as the Voyage 200's files.
  EXPECT_TRUE(WaitForFile(dump / "main" / "plain.v2t",
                          test::BuildTi92File("main", {{"plain", 0x0B, {2}, false, 3}}, "**TI92P*")));
  test::PtyClient pc(link.string());
  ASSERT_TRUE(pc.IsOpen());

  // A TI-92's ready check goes unanswered; the Flash id gets the Voyage 200's ACK.
  ASSERT_TRUE(pc.Write(test::Concat({test::kPcRdy, {0x08, 0x68, 0x00, 0x00}})));
  // Both ready checks go out in one write. If the first were answered too, its reply would come
  // first and these four bytes would differ.
  EXPECT_EQ(pc.Read(4), (Bytes{0x88, 0x56, 0x00, 0x00}));
  // Builds one 22-byte line of a listing: 8 bytes of name, type, attribute and size, then 11
  // zeros.
  const auto entry = [](const std::string& name, std::uint8_t type, std::uint8_t attribute, std::uint8_t size) {
    Bytes bytes;
    test::PutName(bytes, name);
    bytes.insert(bytes.end(), {type, attribute, size});
    bytes.resize(22, 0);
    return bytes;
  };
  struct Step {
    std::uint32_t size_field;
    std::string name;
    Bytes entries;
    std::string header_name;
  };
  // The first request lists the top level: the folder main with 3 variables and the application.
  // The second lists main itself, with the folder's own line ahead of its variables. Each variable
  // has size 3, its one byte of data plus the 2 of the length.
  for (const Step& step : {Step{0x1F000000, "", test::Concat({entry("main", 0x1F, 0, 3), entry("tool", 0x24, 0, 0)}),
                                "main"},
                           Step{0x1B000000, "main",
                                test::Concat({entry("main", 0x1F, 0, 3), entry("arch", 0x0B, 3, 3),
                                              entry("plain", 0x0B, 3, 3), entry("guard", 0x0B, 1, 3)}),
                                "main"}}) {
    SCOPED_TRACE(step.name);
    Bytes request;
    // Written little-endian, so 0x1F000000 goes out as 00 00 00 1F, with the distinguishing byte
    // last.
    test::PutLe32(request, step.size_field);
    request.insert(request.end(), {0x1A, static_cast<std::uint8_t>(step.name.size())});
    request.insert(request.end(), step.name.begin(), step.name.end());
    ASSERT_TRUE(pc.Write(test::DataPacket(0x08, 0xA2, request)));
    EXPECT_EQ(pc.Read(4), (Bytes{0x88, 0x56, 0x00, 0x00}));
    // The header gives the length of the listing alone, 2 * 22 = 44 bytes and then 4 * 22 = 88.
    // The four zero bytes that lead the data packet are not counted.
    EXPECT_EQ(pc.ReadCalcPacket(), test::DataPacket(0x88, 0x06, test::VarHeaderData(step.entries.size(), 0x1A, step.header_name)));
    ASSERT_TRUE(pc.Write({0x08, 0x56, 0x00, 0x00, 0x08, 0x09, 0x00, 0x00}));
    EXPECT_EQ(pc.Read(4), (Bytes{0x88, 0x56, 0x00, 0x00}));
    EXPECT_EQ(pc.ReadCalcPacket(), test::DataPacket(0x88, 0x15, test::Concat({Bytes(4, 0), step.entries})));
    ASSERT_TRUE(pc.Write({0x08, 0x56, 0x00, 0x00}));
    EXPECT_EQ(pc.Read(4), (Bytes{0x88, 0x92, 0x00, 0x00}));
    ASSERT_TRUE(pc.Write({0x08, 0x56, 0x00, 0x00}));
  }
}

TEST_F(Vti92Tool, AnOptionTheModelHasNoUseForIsRefused) {
  const std::string link = (scratch_ / "calc").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Rows without --model show that the TI-92 is the default. The files named here are not written
  // by the test, so the option must be refused before its file is opened; otherwise the message
  // would be about reading it.
  const std::vector<Case> cases{
      {{"--os", "2.09"}, "--os is for the Flash models"},
      {{"--model", "ti92", "--app", "tool"}, "--app is for the Flash models"},
      {{"--low-battery"}, "--low-battery is for the Flash models"},
      {{"--model", "ti89", "--rom", "2.01"}, "--rom is for the TI-92"},
      {{"--model", "ti92p", "--backup", "x.92b"}, "--backup is for the TI-92"},
      {{"--model", "ti89t", "--endless-backup"}, "--endless-backup is for the TI-92"},
      {{"--boot-mode"}, "--boot-mode is for the Flash models"},
      {{"--clock", "2027-03-04 05:06:07"}, "--clock is for the Flash models"},
      {{"--app-file", "a.89k"}, "--app-file is for the Flash models"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args{"--link", link};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Vti92Process vti92(args);
    // An option that does not suit the model counts as wrong usage, so the code is 2.
    EXPECT_EQ(vti92.Wait(), std::optional<int>(2));
    EXPECT_NE(vti92.Errors().find("vti92: " + c.message), std::string::npos);
    EXPECT_EQ(vti92.RestOfOutput(), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  }
}

TEST_F(Vti92Tool, BootModeNextOsIdClockAndAppFileShowOnTheWire) {
  const fs::path link = scratch_ / "ti89t";
  // The device byte 0x98 is also the machine ID in this calculator's replies below.
  test::WriteFile(scratch_ / "tool.89k", test::BuildFlashPart("tool", 0x98, 0x24, {0x81, 0x42}));
  Vti92Process vti92({"--link", link.string(), "--model", "ti89t", "--boot-mode", "--next-os", "3.10", "--id",
                      "0909-ABCD-0001", "--clock", "2027-03-04 05:06:07", "--app-file",
                      (scratch_ / "tool.89k").string()});
  const std::optional<std::string> ready = vti92.ReadLine();
  ASSERT_TRUE(ready.has_value());
  // The version shown is still the one before the transfer; 3.10 from --next-os may appear only
  // after an OS has been received.
  EXPECT_NE(ready->find("TI-89 Titanium, OS 2.09, waiting for an OS"), std::string::npos) << *ready;
  test::PtyClient pc(link.string());
  ASSERT_TRUE(pc.IsOpen());
  const Bytes ack{0x98, 0x56, 0x00, 0x00};
  const Bytes rdy{0x08, 0x68, 0x00, 0x00};
  const Bytes pc_ack{0x08, 0x56, 0x00, 0x00};
  const Bytes pc_cts{0x08, 0x09, 0x00, 0x00};

  // Waiting for an OS: the ready check goes unanswered, the OS transfer starts directly.
  ASSERT_TRUE(pc.Write(rdy));
  EXPECT_TRUE(pc.ReadUntilQuiet(150ms).empty());
  // Three bytes are enough for the transfer; the version reported afterwards is the one from
  // --next-os.
  const Bytes os{0x80, 0x01, 0x02};
  ASSERT_TRUE(pc.Write(test::DataPacket(0x08, 0xC9, test::Concat({test::VarHeaderData(3, 0x23, ""), {0x08, 0x00, 0x09}}))));
  EXPECT_EQ(pc.Read(8), test::Concat({ack, {0x98, 0x09, 0x00, 0x00}}));
  ASSERT_TRUE(pc.Write(test::Concat({pc_ack, test::DataPacket(0x08, 0x15, os)})));
  EXPECT_EQ(pc.Read(4), ack);
  ASSERT_TRUE(pc.Write({0x08, 0x92, 0x00, 0x00}));
  EXPECT_EQ(pc.Read(4), ack);
  // The same check that got no answer before is now acknowledged, so the received OS has ended the
  // waiting.
  ASSERT_TRUE(pc.Write(rdy));
  EXPECT_EQ(pc.Read(4), ack);

  // The version the OS gave.
  ASSERT_TRUE(pc.Write({0x08, 0x2D, 0x00, 0x00}));
  EXPECT_EQ(pc.Read(4), ack);
  ASSERT_TRUE(pc.Write(pc_cts));
  EXPECT_EQ(pc.Read(4), ack);
  const Bytes version = pc.ReadCalcPacket();
  ASSERT_GE(version.size(), 6u);
  // The first two data bytes are the major and minor number, so 3.10 is 3 and 10, not 3 and 1.
  EXPECT_EQ(Bytes(version.begin() + 4, version.begin() + 6), (Bytes{3, 10}));
  ASSERT_TRUE(pc.Write(pc_ack));

  // The clock and the ID list, each as a variable.
  const auto request = [&](std::uint8_t type, const std::string& name) {
    Bytes data{0, 0, 0, 0, type, static_cast<std::uint8_t>(name.size())};
    data.insert(data.end(), name.begin(), name.end());
    EXPECT_TRUE(pc.Write(test::DataPacket(0x08, 0xA2, data)));
    EXPECT_EQ(pc.Read(4), ack);
    // The header is read only to get it out of the way; the data packet comes after the ACK and
    // CTS.
    pc.ReadCalcPacket();
    EXPECT_TRUE(pc.Write(test::Concat({pc_ack, pc_cts})));
    EXPECT_EQ(pc.Read(4), ack);
    const Bytes packet = pc.ReadCalcPacket();
    EXPECT_TRUE(pc.Write(pc_ack));
    EXPECT_EQ(pc.Read(4), (Bytes{0x98, 0x92, 0x00, 0x00}));
    EXPECT_TRUE(pc.Write(pc_ack));
    // A packet shorter than its head and checksum gives an empty result, so the comparison fails
    // and no invalid range is formed.
    return packet.size() >= 6 ? Bytes(packet.begin() + 4, packet.end() - 2) : Bytes{};
  };
  // The time comes back as given: 0x07EB is 2027, followed by month 3, day 4 and 05:06:07. The six
  // zero bytes in front are part of the variable's data packet.
  EXPECT_EQ(request(0x18, "Clock"), (Bytes{0, 0, 0, 0, 0, 0, 0x07, 0xEB, 3, 4, 5, 6, 7, 1, 24, 0xFF}));
  const Bytes id = request(0x22, "");
  ASSERT_GE(id.size(), 8u);
  // The text of the ID starts after eight leading bytes, which the check before it makes sure are
  // there.
  EXPECT_EQ(std::string(id.begin() + 8, id.end()), "0909-ABCD-0001");
  // The app of the file, in one block.
  EXPECT_EQ(request(0x24, "tool"), (Bytes{0x81, 0x42}));
}

}  // namespace
}  // namespace vantora::sim
