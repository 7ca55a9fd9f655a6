/*
 * Checks where settings, user data and documents are looked for, and how the data folder is
 * created. Each test overrides HOME or the XDG variables for its own scope and then compares the
 * returned paths. Most of the paths lie in a temporary folder which the fixture creates and
 * removes, while the fallback test reads the real account's home from the password database
 * without creating anything there. Folder results are expected to end in a separator, and the
 * comparisons notice when it is absent.
 */
#include "settings/user_paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "support/env_override.h"

namespace vantora {
namespace {

using test::EnvOverride;

namespace fs = std::filesystem;


class UserPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "user_paths_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }
  // Masks off the file type and keeps the permission, setuid, setgid and sticky bits, so a plain
  // private folder gives exactly 0700. The zeroed struct makes a failed stat return 0 after the
  // expectation has been reported.
  static unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777U;
  }

  fs::path scratch_;
};

TEST_F(UserPathsTest, XdgFoldersFollowTheBaseDirectoryRule) {
  const std::string home = (scratch_ / "home").string();
  const EnvOverride home_env("HOME", home);
  struct Case {
    const char* label;
    // nullopt removes the variable and an empty string sets it to nothing; both must lead to the
    // folders below HOME, as must a relative value.
    std::optional<std::string> xdg;
    std::string settings;
    std::string data;
  };
  const Case cases[] = {
      {"absolute", "/xdg/base", "/xdg/base/vantora/vantora.ini", "/xdg/base/vantora/"},
      {"unset", std::nullopt, home + "/.config/vantora/vantora.ini", home + "/.local/share/vantora/"},
      {"empty", "", home + "/.config/vantora/vantora.ini", home + "/.local/share/vantora/"},
      {"relative", "relative/base", home + "/.config/vantora/vantora.ini", home + "/.local/share/vantora/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const EnvOverride config("XDG_CONFIG_HOME", c.xdg);
    const EnvOverride data("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(SettingsFilePath().string(), c.settings);
    EXPECT_EQ(UserDataFolder().string(), c.data);
  }
  // The two variables are independent of each other.
  const EnvOverride config("XDG_CONFIG_HOME", "/only/config");
  const EnvOverride data("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(SettingsFilePath().string(), "/only/config/vantora/vantora.ini");
  EXPECT_EQ(UserDataFolder().string(), home + "/.local/share/vantora/");
}

TEST_F(UserPathsTest, DocumentsFolderIsTheUsersOwnNeverTheDataFolder) {
  const fs::path home = scratch_ / "home";
  const EnvOverride home_env("HOME", home.string());
  const EnvOverride config_env("XDG_CONFIG_HOME", std::nullopt);
  fs::create_directories(home / ".config");
  // Opening the stream truncates the file, so each case sees only its own text.
  const auto write_dirs = [&](const std::string& text) { std::ofstream(home / ".config" / "user-dirs.dirs") << text; };

  // Nothing set up: the home folder.
  EXPECT_EQ(DocumentsFolder(), home / "");
  fs::create_directories(home / "Documents");
  // Appending an empty path adds the trailing separator, and path equality counts it: "Documents/"
  // and "Documents" differ.
  EXPECT_EQ(DocumentsFolder(), home / "Documents" / "");
  struct Case {
    const char* label;
    std::string dirs;
    fs::path expected;
  };
  // Exists before the cases run, so the relative entry "Dokumente" is turned down for lacking an
  // absolute path or $HOME, not because the folder is missing.
  fs::create_directories(home / "Dokumente");
  fs::create_directories(scratch_ / "elsewhere");
  const Case cases[] = {
      {"named in user-dirs", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       home / "Dokumente" / ""},
      {"absolute", "XDG_DOCUMENTS_DIR=\"" + (scratch_ / "elsewhere").string() + "\"\n", scratch_ / "elsewhere" / ""},
      {"missing folder", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", home / "Documents" / ""},
      {"the home itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home / "Documents" / ""},
      {"relative", "XDG_DOCUMENTS_DIR=\"Dokumente\"\n", home / "Documents" / ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_dirs(c.dirs);
    EXPECT_EQ(DocumentsFolder(), c.expected);
  }
}

TEST_F(UserPathsTest, WithoutHomeThePasswordEntryIsUsed) {
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  // Copied at once, because getpwuid returns static storage that a later lookup, including one by
  // the functions under test, may overwrite.
  const fs::path account_home = entry->pw_dir;
  const EnvOverride config("XDG_CONFIG_HOME", std::nullopt);
  const EnvOverride data("XDG_DATA_HOME", std::nullopt);
  for (const std::optional<std::string>& home : {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(home ? "HOME empty" : "HOME unset");
    const EnvOverride home_env("HOME", home);
    EXPECT_EQ(SettingsFilePath(), account_home / ".config/vantora/vantora.ini");
    EXPECT_EQ(UserDataFolder(), account_home / ".local/share/vantora/");
  }
}

TEST_F(UserPathsTest, EnsureUserDataFolderCreatesPrivateFolders) {
  const EnvOverride data("XDG_DATA_HOME", (scratch_ / "a" / "b").string());
  // With this mask a plain mkdir of mode 0700 gives 0700 & ~0277 = 0500, and an ordinary user
  // could then not create "b" inside "a".
  const mode_t old_mask = umask(0277);  // would leave the owner unable to write
  const fs::path folder = EnsureUserDataFolder();
  // The mask belongs to the whole process, so it is put back before the test creates its own file
  // below.
  umask(old_mask);

  EXPECT_EQ(folder, scratch_ / "a" / "b" / "vantora" / "");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Mode(scratch_ / "a" / "b" / "vantora"), 0700U);
  // The missing parents must be private too, not just the last folder.
  EXPECT_EQ(Mode(scratch_ / "a"), 0700U);

  // A second start finds it and leaves what is inside alone.
  std::ofstream(folder / "~data.~92") << "x";
  EXPECT_EQ(EnsureUserDataFolder(), folder);
  EXPECT_TRUE(fs::exists(folder / "~data.~92"));
}

TEST_F(UserPathsTest, EnsureUserDataFolderThrowsNamingTheFolder) {
  std::ofstream(scratch_ / "plain") << "not a folder";
  const EnvOverride data("XDG_DATA_HOME", (scratch_ / "plain").string());
  try {
    EnsureUserDataFolder();
    FAIL() << "created a folder below a regular file";
  } catch (const std::system_error& error) {
    // Comparing with std::errc tests the portable condition, whichever matching error category the
    // code carries.
    EXPECT_EQ(error.code(), std::errc::not_a_directory);
    EXPECT_NE(std::string(error.what()).find((scratch_ / "plain").string()), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace vantora
