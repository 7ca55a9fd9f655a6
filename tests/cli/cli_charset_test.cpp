// The calculator's characters on the command line: names shown in UTF-8, texts converted from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/cli_against_vti92.h"
#include "support/child_process.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the file is complete before a
// program started next reads it. Binary mode keeps line ends and zero bytes as given.
void WriteText(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that cannot be opened gives an empty string, so callers check the size before they index
// into it.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CliConvertCharacters, UnknownCharactersAreListedAndRefusedUnlessReplaced) {
  test::ScratchDir dir;
  const std::vector<std::string> env{"XDG_CONFIG_HOME=" + dir.path() + "/config"};
  const std::string source = dir.path() + "/price.txt";
  const std::string dest = dir.path() + "/price.92t";
  // π and ✓ exist in the calculator's set and must not be reported. € and ✗ do not, and stand in
  // different lines so that the reported line numbers are tested too.
  WriteText(source, "π costs 3 €\nno ✓ here: ✗\n");

  const auto refused = test::RunProgram(VANTORA_CLI_PATH, {"convert", source, dest}, env);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "\"price.txt\" holds characters that the calculator's character set does not have:\n"
            "€ (U+20AC) in line 1\n"
            "✗ (U+2717) in line 2\n"
            "Nothing was written.\n"
            "Give --replace-unknown to write \"?\" in their place.\n");
  // The refusal must not leave an empty or partial file behind; the next run writes to the same
  // path.
  EXPECT_FALSE(fs::exists(dest));

  const auto replaced = test::RunProgram(VANTORA_CLI_PATH, {"convert", source, dest, "--replace-unknown"}, env);
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(replaced.out.find("In price.txt, \"?\" was written in place of: € (U+20AC) in line 1; ✗ (U+2717) in "
                              "line 2."),
            std::string::npos)
      << replaced.out;
  // Back on the PC the text reads as it was written, with "?" for what the calculator lacks.
  const auto view = test::RunProgram(VANTORA_CLI_PATH, {"view", dest}, env);
  EXPECT_EQ(view.status, 0) << view.err;
  EXPECT_EQ(view.out, "π costs 3 ?\nno ✓ here: ?\n");

  const auto usage = test::RunProgram(VANTORA_CLI_PATH, {"--help"}, env);
  EXPECT_NE(usage.out.find("--replace-unknown"), std::string::npos) << usage.out;
}

// A UTF-16 text with its byte-order mark arrives as its characters, not as "ÿþ" and zeros.
TEST(CliConvertCharacters, Utf16WithAByteOrderMark) {
  test::ScratchDir dir;
  const std::vector<std::string> env{"XDG_CONFIG_HOME=" + dir.path() + "/config"};
  const std::string source = dir.path() + "/hello.txt";
  const std::string dest = dir.path() + "/hello.92t";
  // The length is given because the text holds zero bytes: without it the string would end after
  // FF FE 48. The ten bytes are the little-endian mark FF FE, then H, i, a space and B8 03, which
  // is U+03B8, θ.
  WriteText(source, std::string("\xFF\xFEH\0i\0 \0\xB8\x03", 10));
  const auto run = test::RunProgram(VANTORA_CLI_PATH, {"convert", source, dest}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto view = test::RunProgram(VANTORA_CLI_PATH, {"view", dest}, env);
  // The source has no line end; the one expected here is added on the way to view's output.
  EXPECT_EQ(view.out, "Hi θ\n");
}

// A variable named θ (byte 0x88) is listed as θ, and get takes it spelled so.
TEST_F(CliAgainstVti92, ANameWithThetaIsShownAndTakenInUtf8) {
  const std::string text = dir_.path() + "/t.txt";
  const std::string file = dir_.path() + "/t.92t";
  WriteText(text, "angle");
  ASSERT_EQ(test::RunProgram(VANTORA_CLI_PATH, {"convert", text, file}, Env()).status, 0);
  std::string bytes = ReadText(file);
  ASSERT_GT(bytes.size(), 0x41u);
  // Both files are called t, and the entry must carry that one-letter name. Exchanging a single
  // byte then renames the variable without moving anything else in the file.
  ASSERT_EQ(bytes[0x40], 't');  // the entry's name field
  bytes[0x40] = '\x88';
  WriteText(file, bytes);

  // The file is loaded at start, so the name has to be changed before this call.
  StartVti92({"--load", file});
  const auto dir = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "dir"}, Env());
  EXPECT_EQ(dir.status, 0) << dir.err;
  EXPECT_NE(dir.out.find("main\\θ\ttext\t"), std::string::npos) << dir.out;

  // The copy's file name has no θ, so the θ that info prints below can only come from the entry
  // inside the file.
  const std::string copy = dir_.path() + "/copy.92t";
  const auto get = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "get", "main\\θ", "-o", copy}, Env());
  EXPECT_EQ(get.status, 0) << get.err;
  const auto info = test::RunProgram(VANTORA_CLI_PATH, {"info", copy}, Env());
  EXPECT_NE(info.out.find("θ\ttext"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace vantora
