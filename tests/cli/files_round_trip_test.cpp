// A text file converted, then classified, listed and viewed, gives back its lines,
// through the installed command line as a script would use it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/child_process.h"

namespace vantora {
namespace {

TEST(FilesRoundTrip, ConvertedTextIsListedClassifiedAndViewedAgain) {
  test::ScratchDir dir;
  const std::string folder = dir.path() + "/files";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/notes.txt", std::ios::binary) << "first line\r\nsecond line\r\n\r\nlast";
  const std::vector<std::string> env{"XDG_CONFIG_HOME=" + dir.path() + "/config",
                                     "XDG_DATA_HOME=" + dir.path() + "/data"};

  const auto convert = test::RunProgram(
      VANTORA_CLI_PATH, {"convert", folder + "/notes.txt", folder + "/notes.92t", "--comment", "my notes"}, env);
  ASSERT_EQ(convert.status, 0) << convert.err;

  const auto ls = test::RunProgram(VANTORA_CLI_PATH, {"ls", folder}, env);
  ASSERT_EQ(ls.status, 0) << ls.err;
  EXPECT_NE(ls.out.find("notes.92t\tmy notes\t"), std::string::npos) << ls.out;

  const auto info = test::RunProgram(VANTORA_CLI_PATH, {"info", folder + "/notes.92t"}, env);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Comment: my notes"), std::string::npos) << info.out;
  // A converted text names no folder: its variable is named bare, as get takes it.
  EXPECT_NE(info.out.find("\tnotes\ttext\n"), std::string::npos) << info.out;

  const auto view = test::RunProgram(VANTORA_CLI_PATH, {"view", folder + "/notes.92t"}, env);
  ASSERT_EQ(view.status, 0) << view.err;
  EXPECT_NE(view.out.find("first line"), std::string::npos) << view.out;
  const auto second = view.out.find("second line");
  const auto last = view.out.find("last");
  ASSERT_NE(second, std::string::npos) << view.out;
  ASSERT_NE(last, std::string::npos) << view.out;
  EXPECT_LT(view.out.find("first line"), second);
  EXPECT_LT(second, last);
}

}  // namespace
}  // namespace vantora
