/*
 * Tries ReplacingFileWriter on the kinds of things that can stand at a target path and checks that
 * it either puts the new content in place or leaves everything as it was. Each table row builds
 * its target in a fresh scratch folder, Take records what is there, and RunWriter calls Replace,
 * whose text is compared with the row's expected refusal. Rows that need another user or a file
 * size limit run in a child process, so the test process keeps its own rights and limits. No row
 * may leave a working file beside the target.
 */
#include "files/posix_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "files/classify_fixtures.h"
#include "files/file_errors.h"
#include "support/child_process.h"
#include "support/read_file.h"
#include "support/unprivileged.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// Long enough to run into the limit of 100 bytes that SmallFileSizeLimit sets.
const std::string kNewContent(1000, 'n');

using test::ReadText;

using test::WriteText;

// "replaced", or the class and message of the error that stopped the writer.
std::string Replace(const fs::path& target) {
  try {
    // An error may come from opening, writing or committing, and all three are inside the try. The
    // writer is destroyed before the handler runs, so what it cleans up is gone by the time the
    // caller looks at the folder.
    ReplacingFileWriter writer(target);
    writer.Out().Write(std::span(reinterpret_cast<const std::uint8_t*>(kNewContent.data()), kNewContent.size()));
    writer.Commit();
    return "replaced";
  } catch (const Exception& error) {
    return std::string(error.ClassName()) + ": " + error.what();
  }
}

// What stands at a path, so that "left as it was" can be compared.
struct Snapshot {
  // The first mode belongs to the path itself and the second to what a link leads to. For a
  // dangling link the first is set and the second stays 0.
  mode_t own_mode = 0;
  mode_t end_mode = 0;
  dev_t device = 0;
  std::string link;
  std::string content;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const fs::path& path) {
  Snapshot snapshot;
  struct stat own {};
  if (::lstat(path.c_str(), &own) == 0) snapshot.own_mode = own.st_mode;
  struct stat end {};
  if (::stat(path.c_str(), &end) == 0) {
    snapshot.end_mode = end.st_mode;
    snapshot.device = end.st_rdev;
    // The contents of anything but a regular file are left unread: opening a named pipe for
    // reading would wait for a writer that does not come.
    if (S_ISREG(end.st_mode)) snapshot.content = ReadText(path);
  }
  // A path that is no link is an error for read_symlink; with the error code it yields an empty
  // path instead of throwing.
  std::error_code ignored;
  snapshot.link = fs::read_symlink(path, ignored).string();
  return snapshot;
}

// Unfinished files the writer would have left beside the target.
std::vector<std::string> WorkingFilesBeside(const fs::path& target) {
  std::vector<std::string> found;
  // For file.bin this looks for names that begin with ".file.bin.", and the final dot keeps the
  // target's own name from matching.
  const std::string prefix = "." + target.filename().string() + ".";
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(target.parent_path(), ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  }
  return found;
}

void MakeSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure is zeroed and its last byte is left alone, so the path stays terminated. A path
  // too long for the field would be cut, and the socket would then appear under another name.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ::close(fd);
}

enum class RunAs { Test, Unprivileged, SmallFileSizeLimit };

struct HostileTarget {
  const char* what;
  // Puts the target into the scratch folder (or picks one outside it) and returns its path.
  std::function<fs::path(const fs::path& dir)> make;
  // Part of the refusal; empty when the write must go through.
  std::string refusal;
  RunAs run_as = RunAs::Test;
};

std::string RunWriter(const HostileTarget& hostile, const fs::path& target) {
  switch (hostile.run_as) {
    case RunAs::Test:
      return Replace(target);
    case RunAs::Unprivileged: {
      const test::ChildOutcome outcome = test::RunUnprivileged([&] { return Replace(target); });
      return outcome.ran ? outcome.text : "the unprivileged child did not run";
    }
    case RunAs::SmallFileSizeLimit: {
      // A full disk: writes past the limit fail with EFBIG instead of a signal.
      const test::ChildOutcome outcome = test::RunInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Just the soft limit is lowered; the hard limit is kept as getrlimit gave it. Ignoring
        // SIGXFSZ beforehand is what lets the write return an error the writer can report.
        limit.rlim_cur = 100;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
        return Replace(target);
      });
      return outcome.ran ? outcome.text : "the child did not run";
    }
  }
  return "unknown way to run";
}

TEST(ReplacingFileWriter, WritesOnlyOntoRegularFilesAndLeavesEverythingElseAlone) {
  const std::vector<HostileTarget> targets{
      {"named pipe",
       [](const fs::path& dir) {
         EXPECT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
         return dir / "pipe";
       },
       "it is a named pipe (FIFO), not a regular file"},
      {"socket",
       [](const fs::path& dir) {
         MakeSocket(dir / "socket");
         return dir / "socket";
       },
       "it is a socket, not a regular file"},
      {"character device", [](const fs::path&) { return fs::path("/dev/null"); },
       "it is a character device, not a regular file"},
      {"directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "folder.bin");
         return dir / "folder.bin";
       },
       "it is a directory, not a regular file"},
      {"dangling link",
       [](const fs::path& dir) {
         fs::create_symlink("nowhere", dir / "dangling");
         return dir / "dangling";
       },
       "it is a symbolic link to \"nowhere\", which does not exist"},
      {"link to a named pipe",
       [](const fs::path& dir) {
         EXPECT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
         fs::create_symlink("pipe", dir / "to-pipe");
         return dir / "to-pipe";
       },
       "it is a symbolic link to a named pipe (FIFO), not a regular file"},
      {"link to a regular file",
       [](const fs::path& dir) {
         fs::create_directory(dir / "real");
         WriteText(dir / "real" / "file.bin", "old");
         fs::create_symlink("real/file.bin", dir / "link.bin");
         return dir / "link.bin";
       },
       ""},
      {"file in a folder the user cannot write",
       [](const fs::path& dir) {
         test::OpenForOthers(dir.string());
         // Mode 0555 lets the folder be entered and read, but no new file can be made in it. Root
         // is not held back by that, so this row needs the unprivileged user.
         fs::create_directory(dir / "locked");
         WriteText(dir / "locked" / "file.bin", "old");
         ::chmod((dir / "locked").c_str(), 0555);
         return dir / "locked" / "file.bin";
       },
       "\": Permission denied", RunAs::Unprivileged},
      {"file on a full disk",
       [](const fs::path& dir) {
         WriteText(dir / "file.bin", "old");
         return dir / "file.bin";
       },
       "\": File too large", RunAs::SmallFileSizeLimit},
  };
  for (const HostileTarget& hostile : targets) {
    SCOPED_TRACE(hostile.what);
    test::ScratchDir scratch;
    const fs::path target = hostile.make(scratch.path());
    // This must be taken before the writer runs, as it is the measure for "unchanged" in the
    // refusal branch.
    const Snapshot before = Take(target);
    const std::string outcome = RunWriter(hostile, target);
    if (hostile.refusal.empty()) {
      EXPECT_EQ(outcome, "replaced");
      // The link stays a link; the file it leads to has the new content.
      EXPECT_EQ(Take(target).link, before.link);
      EXPECT_EQ(ReadText(target), kNewContent);
      EXPECT_NO_THROW(CheckReplaceableTarget(target));
    } else {
      EXPECT_NE(outcome.find(hostile.refusal), std::string::npos) << outcome;
      EXPECT_NE(outcome.find(target.string()), std::string::npos) << outcome;
      EXPECT_EQ(Take(target), before);
      // The other two refusals depend on the child's user or limit, which this process does not
      // share, so CheckReplaceableTarget could not be expected to refuse here.
      if (hostile.run_as == RunAs::Test) {
        EXPECT_THROW(CheckReplaceableTarget(target), EFCreateError);
        // Writing through the dangling link would have created the file it points to.
        EXPECT_FALSE(fs::exists(fs::path(scratch.path()) / "nowhere"));
      }
    }
    EXPECT_EQ(WorkingFilesBeside(target), std::vector<std::string>{});
  }
}

TEST(ReplacingFileWriter, ANewNameAndAPlainFileAreWritten) {
  test::ScratchDir scratch;
  const fs::path dir = scratch.path();
  EXPECT_EQ(Replace(dir / "new.bin"), "replaced");
  EXPECT_EQ(ReadText(dir / "new.bin"), kNewContent);
  WriteText(dir / "old.bin", "old");
  // Mode 0640 differs from what a new file commonly gets, so finding it afterwards shows that the
  // replacement took over the old file's permissions.
  ASSERT_EQ(::chmod((dir / "old.bin").c_str(), 0640), 0);
  EXPECT_EQ(Replace(dir / "old.bin"), "replaced");
  EXPECT_EQ(ReadText(dir / "old.bin"), kNewContent);
  EXPECT_EQ(fs::status(dir / "old.bin").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A missing folder is found when the file is made, with the system's reason.
  EXPECT_EQ(Replace(dir / "missing" / "x.bin"),
            "EFCreateError: Cannot create file \"" + (dir / "missing" / "x.bin").string() +
                "\": No such file or directory");
}

}  // namespace
}  // namespace vantora
