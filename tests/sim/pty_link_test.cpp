/*
 * Exercises PtyLink against a real pseudo-terminal: the link holds the calculator's side and
 * PtyClient opens the slave path as the PC would. Bytes are checked in both directions, then
 * waiting, stopping and resuming, and reopening the slave. The remaining tests cover the optional
 * symlink to the slave: which existing paths the constructor may replace, and what the destructor
 * may remove.
 */
#include "sim/pty_link.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "pty_client.h"

namespace vantora::sim {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A private directory for the symlink tests, removed with its contents when the test ends, even
// after a failed assertion.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp fills in the X's in place, so pattern holds the real name only after it succeeds.
    std::string pattern = (fs::temp_directory_path() / "vti92-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    // The error_code overload reports failure without throwing, as a destructor must not let an
    // exception out.
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

TEST(PtyLink, EveryByteValuePassesUnchangedBothWays) {
  PtyLink link;
  // The PC side does not touch the settings: the link's own raw mode must do.
  test::PtyClient pc(link.SlavePath(), false);
  ASSERT_TRUE(pc.IsOpen());
  Bytes all;
  // The counter is an int because an eight-bit one would wrap from 255 to 0 and never end the
  // loop.
  for (int value = 0; value < 256; ++value) all.push_back(static_cast<std::uint8_t>(value));

  ASSERT_TRUE(pc.Write(all));
  Bytes received;
  while (received.size() < all.size()) {
    const std::optional<std::uint8_t> byte = link.ReceiveByte(2000ms);
    // A lost byte ends the loop, so the comparison below fails instead of the test hanging.
    if (!byte) break;
    received.push_back(*byte);
  }
  EXPECT_EQ(received, all);

  for (std::uint8_t byte : all) ASSERT_TRUE(link.SendByte(byte));
  EXPECT_EQ(pc.Read(all.size()), all);
}

TEST(PtyLink, ReceiveByteTimesOutWithoutData) {
  PtyLink link;
  EXPECT_FALSE(link.ReceiveByte(20ms).has_value());
}

TEST(PtyLink, RequestStopWakesAWaitAndResetStopServesAgain) {
  PtyLink link;
  test::PtyClient pc(link.SlavePath());
  // The wait is far longer than the 10 s allowed below, so a timely return can only come from the
  // stop, not from the time-out.
  auto waiting = std::async(std::launch::async, [&] { return link.ReceiveByte(60s); });
  std::this_thread::sleep_for(50ms);
  link.RequestStop();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(waiting.get().has_value());
  // The stop outlasts the wait it ended: sending is refused too, until ResetStop.
  EXPECT_FALSE(link.SendByte(0x89));

  link.ResetStop();
  ASSERT_TRUE(pc.Write({0x42}));
  EXPECT_EQ(link.ReceiveByte(2000ms), std::optional<std::uint8_t>(0x42));
  EXPECT_TRUE(link.SendByte(0x89));
  EXPECT_EQ(pc.Read(1), Bytes{0x89});
}

TEST(PtyLink, SlaveCanBeClosedAndReopenedWithItsSettingsKept) {
  PtyLink link;
  {
    test::PtyClient pc(link.SlavePath());
    termios settings{};
    ASSERT_EQ(::tcgetattr(pc.Fd(), &settings), 0);
    ::cfsetospeed(&settings, B19200);
    ::cfsetispeed(&settings, B19200);
    ASSERT_EQ(::tcsetattr(pc.Fd(), TCSANOW, &settings), 0);
  }
  // Nobody has the port open: the calculator side just sees no data.
  EXPECT_FALSE(link.ReceiveByte(50ms).has_value());

  test::PtyClient pc(link.SlavePath());
  ASSERT_TRUE(pc.IsOpen());
  termios settings{};
  ASSERT_EQ(::tcgetattr(pc.Fd(), &settings), 0);
  // Reopening applies raw mode again, but cfmakeraw leaves the speed alone, so B19200 must have
  // survived from the first client.
  EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B19200));
  ASSERT_TRUE(pc.Write({0x09}));
  EXPECT_EQ(link.ReceiveByte(2000ms), std::optional<std::uint8_t>(0x09));
}

TEST(PtyLink, SymlinkPointsToTheSlaveAndGoesWithTheLink) {
  ScratchDir scratch;
  const fs::path path = scratch.Path() / "ti92";
  std::string slave;
  {
    PtyLink link(path);
    slave = link.SlavePath();
    ASSERT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), slave);
    test::PtyClient pc(path.string());
    ASSERT_TRUE(pc.IsOpen());
    ASSERT_TRUE(pc.Write({0x68}));
    EXPECT_EQ(link.ReceiveByte(2000ms), std::optional<std::uint8_t>(0x68));
  }
  // symlink_status looks at the link itself. Following it would report a dangling leftover as
  // absent and hide a failed removal.
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

TEST(PtyLink, ReplacesAStaleSymlink) {
  ScratchDir scratch;
  const fs::path path = scratch.Path() / "ti92";
  // The target is never created, so the link dangles, which is what makes it replaceable.
  fs::create_symlink(scratch.Path() / "gone", path);
  PtyLink link(path);
  EXPECT_EQ(fs::read_symlink(path), link.SlavePath());
}

TEST(PtyLink, LeavesOtherExistingFilesAlone) {
  ScratchDir scratch;
  const fs::path file = scratch.Path() / "file";
  std::ofstream(file) << "keep me";
  const fs::path live_link = scratch.Path() / "live";
  fs::create_symlink(file, live_link);

  EXPECT_THROW(PtyLink{file}, SimError);
  // Unlike a dangling link, one whose target exists is refused, and both it and the target must
  // remain as they were.
  EXPECT_THROW(PtyLink{live_link}, SimError);
  EXPECT_THROW(PtyLink{scratch.Path() / "no-such-dir" / "ti92"}, SimError);

  std::string content;
  std::getline(std::ifstream(file), content);
  EXPECT_EQ(content, "keep me");
  EXPECT_EQ(fs::read_symlink(live_link), file);
}

TEST(PtyLink, DestructorKeepsASymlinkSomeoneElseReplaced) {
  ScratchDir scratch;
  const fs::path path = scratch.Path() / "ti92";
  {
    PtyLink link(path);
    // The path now leads elsewhere when the link is destroyed, so removal has to depend on the
    // target and not on the path alone.
    fs::remove(path);
    fs::create_symlink("/dev/null", path);
  }
  EXPECT_EQ(fs::read_symlink(path), "/dev/null");
}

}  // namespace
}  // namespace vantora::sim
