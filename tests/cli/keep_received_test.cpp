// Where vantora-cli puts what it received when the requested file cannot be written, and the
// check of the output before a receive.
#include "cli/keep_received.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/output_target.h"
#include "cli/private_temp_files.h"
#include "files/file_errors.h"
#include "files/save_as_92g.h"
#include "files/temp_receive_files.h"
#include "files/ti92_file_format.h"
#include "link/tti92.h"
#include "protocol/transfer.h"
#include "support/child_process.h"
#include "support/env_override.h"
#include "support/read_file.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"
#include "support/unprivileged.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::ReadFile;

// The order of directory_iterator is unspecified, so the names are sorted before they are compared
// with a fixed list. Subfolders are named but not entered.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class KeepReceivedTest : public ::testing::Test {
 protected:
  // Variables as a receive leaves them: the big-endian length, then the data.
  void Receive(const std::vector<std::pair<std::string, Bytes>>& variables, std::uint8_t type = 0x0C) {
    TempReceiveWriter writer(temp_.Paths(), true);
    for (const auto& [name, data] : variables) {
      // Taken before the length is written, so a record spans the two length bytes and the data:
      // {1, 2} takes four bytes, and the next variable starts right after them.
      const std::int32_t start = writer.DataPosition();
      writer.WriteData(static_cast<std::uint8_t>(data.size() >> 8));
      writer.WriteData(static_cast<std::uint8_t>(data.size()));
      writer.WriteData(data);
      writer.AddRecord({name, start, writer.DataPosition(), writer.DataPosition() - start, type});
    }
    // Keep works from the paths of these files, so the writer has to be finished with them first.
    writer.Close();
  }

  std::optional<fs::path> Keep(const fs::path& output, bool backup = false) {
    return KeepReceived(context_, temp_.Paths(), output, backup, "kept", temp_.Folder());
  }

  test::ScratchDir scratch_;
  fs::path dir_ = scratch_.path();
  // Members are built in the order they stand: dir_ needs scratch_, this needs dir_, and context_
  // needs the link, view and host above it. With the data home inside the scratch folder, the
  // fallback place is there too and not in the user's home.
  test::EnvOverride data_home_{"XDG_DATA_HOME", (dir_ / "data").string()};
  PrivateTempFiles temp_;
  test::ScriptedHost host_;
  TTI92 link_{host_};
  test::RecordingView view_;
  TransferContext context_{link_, view_, host_};
};

TEST_F(KeepReceivedTest, MoreThan255EntriesAreKeptOneFilePerVariable) {
  std::vector<std::pair<std::string, Bytes>> variables;
  // i / 42 spreads the variables over f0 to f5. A group holds an entry for each folder as well, so
  // it needs 250 + 6 = 256, one more than the limit; the variables alone would have fitted.
  for (int i = 0; i < 250; ++i) variables.push_back({"f" + std::to_string(i / 42) + "\\v" + std::to_string(i), {1, 2}});
  Receive(variables);
  const fs::path output = dir_ / "all.92g";
  // The save has to fail first: it leaves the one message in host_ that is counted at the end.
  ASSERT_FALSE(SaveAs92g(context_, {true, temp_.Paths()}, output, false, "kept", true));

  const auto kept = Keep(output);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(*kept, dir_ / "all.92g.received");
  EXPECT_EQ(Names(*kept).size(), 250u);
  const Ti92FileLayout last = ReadTi92File(ReadFile(*kept / "f5.v249.92s"), false);
  EXPECT_EQ(last.default_folder, "f5");
  EXPECT_EQ(last.comment, "kept");
  ASSERT_EQ(last.entries.size(), 1u);
  EXPECT_EQ(last.entries[0].name, "v249");
  // The two length bytes in front of the data in the receive file are not part of the block.
  EXPECT_EQ(last.blocks.at(0).bytes, (Bytes{1, 2}));
  // Only the save's own error was shown; keeping went without one.
  EXPECT_EQ(host_.messages.size(), 1u);
}

TEST_F(KeepReceivedTest, NamesNeverLeaveTheFolderNorClash) {
  // The separator becomes a dot and the slash an underscore, so no name can lead into another
  // folder. The last one would then be ...x_y and gets an underscore in front, so it does not
  // begin with a dot. The second main\a gets -2 and overwrites nothing.
  Receive({{"main\\a", {1}}, {"main\\a", {2}}, {"noslash", {3}}, {"..\\x/y", {4}}});
  const auto kept = Keep(dir_ / "out.92g");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(Names(*kept),
            (std::vector<std::string>{"_...x_y.92s", "main.a-2.92s", "main.a.92s", "noslash.92s"}));
  EXPECT_EQ(ReadTi92File(ReadFile(*kept / "main.a-2.92s"), false).blocks.at(0).bytes, Bytes{2});
  // A second keep beside the same output takes a new folder.
  const auto again = Keep(dir_ / "out.92g");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, dir_ / "out.92g.received-2");
}

TEST_F(KeepReceivedTest, ABackupIsKeptUnderItsOwnName) {
  {
    TempReceiveWriter writer(temp_.Paths(), true);
    // The record below says start 0, end 8 and size 4, and the size decides: the four 0xEE are
    // left out. Unlike the variables of Receive, a backup has no length bytes in front.
    writer.WriteData(Bytes{9, 8, 7, 6, 0xEE, 0xEE, 0xEE, 0xEE});
    writer.AddRecord({"2.01", 0, 8, 4, kBackupType});
    writer.Close();
  }
  const auto kept = Keep(dir_ / "memory.92b", true);
  ASSERT_TRUE(kept.has_value());
  const Ti92FileLayout backup = ReadTi92File(ReadFile(*kept / "memory.92b"), true);
  ASSERT_EQ(backup.blocks.size(), 1u);
  EXPECT_EQ(backup.blocks[0].bytes, (Bytes{9, 8, 7, 6}));
}

TEST_F(KeepReceivedTest, WithoutRoomBesideTheOutputTheDataFolderTakesIt) {
  Receive({{"main\\a", {5, 6}}});
  test::OpenForOthers(dir_.string());
  fs::create_directory(dir_ / "locked");
  // Mode 0555 lets the child enter and list the folder but not create anything in it, which forces
  // the fallback.
  ASSERT_EQ(::chmod((dir_ / "locked").c_str(), 0555), 0);
  fs::create_directory(dir_ / "data");
  ASSERT_EQ(::chmod((dir_ / "data").c_str(), 0777), 0);
  // The receive files are private to the user who received them; the child stands in for that user.
  ASSERT_EQ(::chmod(temp_.Folder().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(temp_.Paths().data.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(temp_.Paths().index.c_str(), 0644), 0);
  // Root is not held back by mode bits, so the attempt runs in an unprivileged child, which hands
  // the chosen folder back as text.
  const test::ChildOutcome outcome = test::RunUnprivileged([&] {
    const auto kept = Keep(dir_ / "locked" / "out.92g");
    return kept ? kept->string() : std::string("not kept");
  });
  ASSERT_TRUE(outcome.ran);
  const fs::path kept = outcome.text;
  EXPECT_EQ(kept.parent_path(), dir_ / "data" / "vantora" / "received");
  // Only the start is fixed; what follows the dash is left open.
  EXPECT_EQ(kept.filename().string().rfind("out.92g-", 0), 0u) << kept;
  EXPECT_EQ(Names(kept), std::vector<std::string>{"main.a.92s"});
  EXPECT_EQ(Names(dir_ / "locked"), std::vector<std::string>{});
}

TEST_F(KeepReceivedTest, NoPlaceLeftGivesNothingAndLeavesNoFolder) {
  Receive({{"main\\a", {5, 6}}});
  // Returning false and throwing EInOutError both count as a failure to fill the new folder, and
  // both end in nullopt once no place is left.
  EXPECT_EQ(KeepInNewFolder(dir_ / "out.92g", [](const fs::path&) { return false; }), std::nullopt);
  // The return type is spelled out because a lambda that only throws would be deduced as void.
  EXPECT_EQ(KeepInNewFolder(dir_ / "out.92g", [](const fs::path&) -> bool { throw EInOutError("disk full"); }),
            std::nullopt);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"data"});
  // Failed attempts take their own folders away again, while the received folder above them stays.
  EXPECT_EQ(Names(dir_ / "data" / "vantora" / "received"), std::vector<std::string>{});
}

TEST(PrivateTempFiles, AKeptFolderOutlivesTheObject) {
  fs::path kept;
  fs::path dropped;
  {
    PrivateTempFiles keep;
    PrivateTempFiles drop;
    ClearTempFiles(keep.Paths());
    keep.Keep();
    kept = keep.Folder();
    // Both paths are noted while the objects live. Leaving the block destroys the two objects, and
    // the one without Keep takes its folder with it.
    dropped = drop.Folder();
  }
  EXPECT_TRUE(fs::exists(kept / "~data.~92"));
  EXPECT_FALSE(fs::exists(dropped));
  // After Keep the object no longer removes the folder, so the test has to.
  fs::remove_all(kept);
}

TEST(CheckOutputTarget, SaysWhatIsWrongBeforeAnythingIsReceived) {
  test::ScratchDir scratch;
  const fs::path dir = scratch.path();
  std::ofstream(dir / "file") << "x";
  std::ofstream(dir / "old.92g") << "x";
  // The relative target is resolved from the folder of the link, so the link leads to a regular
  // file and passes.
  fs::create_symlink("old.92g", dir / "link.92g");
  EXPECT_NO_THROW(CheckOutputTarget(dir / "new.92g"));
  EXPECT_NO_THROW(CheckOutputTarget(dir / "old.92g"));
  EXPECT_NO_THROW(CheckOutputTarget(dir / "link.92g"));
  const std::vector<std::pair<fs::path, std::string>> refused{
      {dir / "missing" / "x.92g", "the folder \"" + (dir / "missing").string() + "\" does not exist"},
      {dir / "file" / "x.92g", "Not a directory"},
      {"/dev/null", "it is a character device, not a regular file"},
  };
  // The exact text matters, so the exception is caught by hand; ADD_FAILURE covers a call that
  // returns without throwing.
  for (const auto& [path, reason] : refused) {
    try {
      CheckOutputTarget(path);
      ADD_FAILURE() << path << " passed";
    } catch (const EFCreateError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + path.string() + "\": " + reason);
    }
  }

  test::OpenForOthers(dir.string());
  fs::create_directory(dir / "locked");
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
  // Here the folder exists but refuses new files, which calls for another reason than a missing
  // one. The child returns the message, or passed if nothing was thrown, and the parent compares
  // it.
  const test::ChildOutcome locked = test::RunUnprivileged([&] {
    try {
      CheckOutputTarget(dir / "locked" / "x.92g");
      return std::string("passed");
    } catch (const EFCreateError& error) {
      return std::string(error.what());
    }
  });
  ASSERT_TRUE(locked.ran);
  EXPECT_EQ(locked.text, "Cannot create file \"" + (dir / "locked" / "x.92g").string() + "\": the folder \"" +
                             (dir / "locked").string() + "\" does not take new files (Permission denied)");
}

}  // namespace
}  // namespace vantora
