/*
 * Exercises ReadLastModel and RememberLastModel against real files. The fixture makes a fresh
 * temporary folder for each test and points XDG_CONFIG_HOME at it, so both functions work on
 * vantora/last-model below it. The tests then cover a round trip, odd files standing where the
 * remembered model should be, and symbolic links that a write must not follow.
 */
#include "settings/last_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "support/env_override.h"
#include "support/read_file.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

class LastModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string
    // and holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "last_model_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    config_.emplace("XDG_CONFIG_HOME", scratch_.string());
    fs::create_directories(Folder());
  }
  void TearDown() override {
    config_.reset();
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }
  fs::path Folder() const { return scratch_ / "vantora"; }
  fs::path File() const { return Folder() / "last-model"; }

  fs::path scratch_;
  // Optional because the value to set is known only once SetUp has made the folder.
  std::optional<test::EnvOverride> config_;
};

TEST_F(LastModelTest, KeepsTheModelAcrossRunsAndRewritesItWhole) {
  std::string warning;
  EXPECT_EQ(ReadLastModel(&warning), "");
  EXPECT_EQ(warning, "") << "no file yet is no problem";
  RememberLastModel("ti89", &warning);
  EXPECT_EQ(warning, "");
  EXPECT_EQ(ReadLastModel(&warning), "ti89");
  RememberLastModel("v200");
  EXPECT_EQ(ReadLastModel(), "v200");
  // Nothing but the file itself is left in the folder.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Folder())) ++entries;
  EXPECT_EQ(entries, 1U);
}

TEST_F(LastModelTest, AnythingButASmallRegularFileIsIgnoredWithAWarning) {
  struct Case {
    const char* label;
    void (*make)(const fs::path& file);
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
      {"a folder", [](const fs::path& file) { fs::create_directory(file); }},
      {"a huge file without a line break",
       [](const fs::path& file) {
         std::ofstream(file) << "ti89";
         // Grows the four bytes to 1 GiB. The file still begins with a usable model name, so
         // reading just its start would not reveal the problem.
         fs::resize_file(file, std::uintmax_t{1} << 30);
       }},
      {"a long line", [](const fs::path& file) { std::ofstream(file) << std::string(40, 'x') << '\n'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.make(File());
    std::string warning;
    EXPECT_EQ(ReadLastModel(&warning), "");
    EXPECT_NE(warning.find("last-model\" was ignored"), std::string::npos) << warning;
    // The next run's write puts a file of ours in its place.
    if (!fs::is_directory(File())) {
      RememberLastModel("ti92p");
      EXPECT_EQ(ReadLastModel(), "ti92p");
    }
    std::error_code ignored;
    // Clears the name for the next case, since mkfifo and create_symlink fail on an existing one.
    // A link is removed without touching its target.
    fs::remove_all(File(), ignored);
  }
}

TEST_F(LastModelTest, AWriteNeverFollowsALinkPlantedBesideTheFile) {
  const fs::path victim = scratch_ / "victim.txt";
  std::ofstream(victim) << "precious\n";
  fs::create_symlink(victim, Folder() / "last-model.new");
  RememberLastModel("ti89");
  EXPECT_EQ(ReadLastModel(), "ti89");
  // The file itself a link: replaced as a link, its target untouched.
  fs::remove(File());
  fs::create_symlink(victim, File());
  RememberLastModel("v200");
  EXPECT_EQ(ReadLastModel(), "v200");
  EXPECT_FALSE(fs::is_symlink(File()));
  // The victim is written once at the top, so this single check covers both writes.
  EXPECT_EQ(test::ReadText(victim), "precious\n");
}

}  // namespace
}  // namespace vantora
