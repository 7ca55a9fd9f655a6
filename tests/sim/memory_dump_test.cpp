// The dump folder follows the calculator, writing only the files whose variable changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_dump.h"
#include "test_bytes.h"

namespace vantora::sim {
namespace {

namespace fs = std::filesystem;

class Dump : public ::testing::Test {
 protected:
  Dump() {
    std::string pattern = (fs::temp_directory_path() / "vti92-dump-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) scratch_ = pattern;
  }
  ~Dump() override {
    std::error_code error;
    fs::remove_all(scratch_, error);
  }

  // A rewritten file is a new one renamed over the old: another inode, whatever the clock says.
  static std::optional<ino_t> Inode(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return info.st_ino;
  }

  static Bytes Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  fs::path scratch_;
};

TEST_F(Dump, OnlyWhatChangedIsWrittenAgain) {
  const fs::path dir = scratch_ / "dump";
  MemoryDump dump(dir);
  const SimVariable a{"main", "a", 0x0B, {1, 2}};
  const SimVariable b{"prgs", "b", 0x0C, {3}};
  const Bytes image{9, 8, 7};
  dump.Write({a, b}, image, "2.01");
  const fs::path a_file = dir / "main" / "a.92t";
  const fs::path b_file = dir / "prgs" / "b.92s";
  const std::optional<ino_t> a_inode = Inode(a_file);
  const std::optional<ino_t> backup_inode = Inode(dir / "backup.92b");
  ASSERT_TRUE(a_inode && backup_inode && Inode(b_file));

  // A new variable arrives: it is written, the others and the same backup are left alone.
  const SimVariable c{"main", "c", 0x00, {5}};
  dump.Write({a, b, c}, image, "2.01");
  EXPECT_EQ(Inode(a_file), a_inode);
  EXPECT_EQ(Inode(dir / "backup.92b"), backup_inode);
  EXPECT_EQ(Read(dir / "main" / "c.92e"), BuildVariableFile(c));

  // One replaced with new data is written again; one of a new type moves to its new extension.
  const SimVariable a2{"main", "a", 0x0B, {1, 2, 3}};
  const SimVariable b2{"prgs", "b", 0x0B, {3}};
  dump.Write({a2, b2, c}, image, "2.01");
  EXPECT_EQ(Read(a_file), BuildVariableFile(a2));
  EXPECT_EQ(Read(dir / "prgs" / "b.92t"), BuildVariableFile(b2));
  EXPECT_FALSE(fs::exists(b_file));

  // A new backup is written; a variable gone takes its file (and its emptied folder) along,
  // the others stay untouched, in whatever order the calculator now lists them.
  const std::optional<ino_t> c_inode = Inode(dir / "main" / "c.92e");
  const std::optional<ino_t> a2_inode = Inode(a_file);
  const Bytes image2{6};
  dump.Write({c, a2}, image2, "2.01");
  EXPECT_EQ(Read(dir / "backup.92b"), BuildBackupFile(image2, "2.01"));
  EXPECT_FALSE(fs::exists(dir / "prgs"));
  EXPECT_EQ(Inode(dir / "main" / "c.92e"), c_inode);
  EXPECT_EQ(Inode(a_file), a2_inode);
  EXPECT_EQ(Read(a_file), BuildVariableFile(a2));
}

}  // namespace
}  // namespace vantora::sim
