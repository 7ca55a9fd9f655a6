/*
 * Converts small text files in a scratch folder and checks the exit status, the text on both
 * streams and the bytes on disk. Source writes the input, Run hands the arguments to RunConvert,
 * and ReadTi92File reads the result back. TextFile builds the expected bytes without the writer,
 * so a mistake shared by writer and reader would still show. out_ and err_ collect the text of all
 * runs in one test, so a test that runs twice clears the stream it checks again. Unusable
 * arguments come as a CommandUsageError, other failures as exit status 1.
 */
#include "cli/convert_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/receive_commands.h"
#include "files/ti92_file_format.h"
#include "support/child_process.h"
#include "support/read_file.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::ReadFile;

// Lowest byte first: 0x52 in four bytes becomes 52 00 00 00. The count must not pass 4, since
// shifting a 32-bit value by 32 or more is undefined.
void PutLe(Bytes& out, std::uint32_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Text longer than the field is cut at its width and then has no closing zero.
void PutPadded(Bytes& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// A single text-variable file with an empty header folder, laid out by hand.
Bytes TextFile(const std::string& comment, const std::string& name, const Bytes& data) {
  // The fixed part adds up to the data offset written below: signature 10, folder 8, comment 40,
  // entry count 2, entry 16, file size 4 and the bytes A5 5A make 82, which is 0x52.
  Bytes file{'*', '*', 'T', 'I', '9', '2', '*', '*', 0x01, 0x00};
  PutPadded(file, "", 8);
  PutPadded(file, comment, 40);
  PutLe(file, 1, 2);
  PutLe(file, 0x52, 4);
  PutPadded(file, name, 8);
  file.insert(file.end(), {0x0B, 0, 0, 0});
  // From 0x52 on come four zeros, two length bytes, the data and a two-byte checksum, hence the 8:
  // 13 data bytes give a file of 103.
  PutLe(file, static_cast<std::uint32_t>(0x52 + data.size() + 8), 4);
  // The high byte of the length is fixed at 0, so data may be at most 255 bytes long.
  file.insert(file.end(), {0xA5, 0x5A, 0, 0, 0, 0, 0x00, static_cast<std::uint8_t>(data.size())});
  file.insert(file.end(), data.begin(), data.end());
  // The checksum covers the length as well as the data. For the 13 bytes of the first test it is
  // 983, or 0x03D7, stored as D7 03.
  std::uint32_t sum = static_cast<std::uint32_t>(data.size());
  for (const std::uint8_t byte : data) sum += byte;
  PutLe(file, sum, 2);
  return file;
}

class ConvertCommandTest : public ::testing::Test {
 protected:
  fs::path Source(const std::string& name, const std::string& content) {
    const fs::path path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  int Run(const std::vector<std::string>& args) { return RunConvert(out_, err_, args); }

  test::ScratchDir scratch_;
  // Initialised from scratch_, so it has to be declared after it.
  fs::path dir_ = scratch_.path();
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(ConvertCommandTest, WritesTheTextFileWithTheGivenComment) {
  const fs::path source = Source("list2.txt", "one\r\ntwo");
  const fs::path dest = dir_ / "list.92t";
  ASSERT_EQ(Run({source.string(), dest.string(), "--comment", "Shopping"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "list2.txt was successfully converted to list.92t.\n");
  EXPECT_EQ(err_.str(), "");

  const Bytes bytes = ReadFile(dest);
  const Ti92FileLayout layout = ReadTi92File(bytes, false);
  EXPECT_EQ(layout.comment, "Shopping");
  EXPECT_EQ(layout.default_folder, "");
  ASSERT_EQ(layout.entries.size(), 1u);
  EXPECT_EQ(layout.entries[0].name, "list");
  EXPECT_EQ(layout.entries[0].type, 0x0B);
  EXPECT_EQ(layout.end_offset, bytes.size());
  ASSERT_EQ(layout.blocks.size(), 1u);
  // Both lines start with 0x20, and the CR LF between them has become a single 0x0D.
  const Bytes data{0x00, 0x01, 0x20, 'o', 'n', 'e', 0x0D, 0x20, 't', 'w', 'o', 0x00, 0xE0};
  EXPECT_EQ(layout.blocks[0].bytes, data);
  EXPECT_EQ(layout.blocks[0].stored_checksum, layout.blocks[0].computed_checksum);
  EXPECT_EQ(bytes, TextFile("Shopping", "list", data));
}

TEST_F(ConvertCommandTest, WithoutCommentTheFileIsDated) {
  const fs::path dest = dir_ / "a.92t";
  ASSERT_EQ(Run({Source("a.txt", "x").string(), dest.string()}), 0) << err_.str();
  const Ti92FileLayout layout = ReadTi92File(ReadFile(dest), false);
  EXPECT_TRUE(layout.comment.starts_with("File dated ")) << layout.comment;
}

TEST_F(ConvertCommandTest, EmptyCommentIsKeptEmpty) {
  const fs::path dest = dir_ / "a.92t";
  // An empty value counts as given, so no dated comment takes its place. The option may also stand
  // before the paths.
  ASSERT_EQ(Run({"--comment", "", Source("a.txt", "x").string(), dest.string()}), 0) << err_.str();
  EXPECT_EQ(ReadTi92File(ReadFile(dest), false).comment, "");
}

TEST_F(ConvertCommandTest, FailuresGoToStandardErrorWithExitOne) {
  const fs::path dest = dir_ / "out.92t";
  EXPECT_EQ(Run({(dir_ / "missing.txt").string(), dest.string()}), 1);
  EXPECT_EQ(out_.str(), "");
  // In plain words, without the window's error class.
  EXPECT_EQ(err_.str(), "Cannot open file \"" + (dir_ / "missing.txt").string() + "\": No such file or directory\n");
  EXPECT_FALSE(fs::exists(dest));

  err_.str("");
  EXPECT_EQ(Run({Source("big.txt", std::string(70000, 'a')).string(), dest.string()}), 1);
  EXPECT_NE(err_.str().find("is too long: a TI-92 text variable that can be sent holds at most 65524 bytes"),
            std::string::npos)
      << err_.str();
  EXPECT_FALSE(fs::exists(dest));
}

TEST_F(ConvertCommandTest, WriterFailureIsShownOnStandardError) {
  const fs::path dest = dir_ / "no" / "such" / "out.92t";
  EXPECT_EQ(Run({Source("a.txt", "x").string(), dest.string()}), 1);
  EXPECT_EQ(out_.str(), "");
  // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
  // system's reason open.
  EXPECT_EQ(err_.str().rfind("Error while saving the file: Cannot create file \"" + dest.string() + "\"", 0), 0u)
      << err_.str();
}

// The person names the file, and with it the variable: shop.89t holds "shop", whatever the text
// file was called.
TEST_F(ConvertCommandTest, NamesTheVariableAfterTheTarget) {
  const fs::path source = Source("list.txt", "milk");
  ASSERT_EQ(Run({source.string(), (dir_ / "shop.89t").string(), "--comment", ""}), 0) << err_.str();
  EXPECT_EQ(ReadTi92File(ReadFile(dir_ / "shop.89t"), false).entries.at(0).name, "shop");

  out_.str("");
  // A stem without letters is no failure: the status stays 0 and standard output tells of the
  // substitute name.
  ASSERT_EQ(Run({source.string(), (dir_ / "2024.92t").string(), "--comment", ""}), 0) << err_.str();
  EXPECT_EQ(ReadTi92File(ReadFile(dir_ / "2024.92t"), false).entries.at(0).name, "textfile");
  EXPECT_NE(out_.str().find("The name of 2024.92t has no letters A to Z"), std::string::npos) << out_.str();
}

// A target that is the source itself, by any path to it, is refused before the text is read:
// the text stays as it was.
TEST_F(ConvertCommandTest, RefusesToWriteOverItsOwnSource) {
  const fs::path source = Source("a.txt", "keep me");
  fs::create_symlink(source, dir_ / "link.92t");
  // A hard link resolves to no other path, so comparing paths would not find it; the two names
  // have to be compared as files.
  fs::create_hard_link(source, dir_ / "hard.92t");
  // The folder must exist, or sub/../a.txt would not resolve on disk.
  fs::create_directory(dir_ / "sub");
  const std::vector<fs::path> targets{source, dir_ / "link.92t", dir_ / "hard.92t", dir_ / "sub" / ".." / "a.txt"};
  for (const fs::path& target : targets) {
    SCOPED_TRACE(target.string());
    err_.str("");
    out_.str("");
    EXPECT_EQ(Run({source.string(), target.string(), "--comment", "x"}), 1);
    EXPECT_EQ(out_.str(), "");
    EXPECT_NE(err_.str().find("it is the same file, and writing it would destroy the text. Nothing was written."),
              std::string::npos)
        << err_.str();
    EXPECT_EQ(ReadFile(source), (Bytes{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.92t"));
  }
}

// Tab, vertical tab, escape and the other control characters have no place in a text variable:
// they are left out, and the report names them with their lines.
TEST_F(ConvertCommandTest, NamesTheControlCharactersItLeavesOut) {
  using namespace std::string_literals;
  const fs::path dest = dir_ / "c.92t";
  // The literal is split after \x1B because the d would otherwise be read as another hex digit.
  // The s suffix keeps the NUL at the end.
  ASSERT_EQ(Run({Source("c.txt", "a\tb\vc\x1B" "d\nx\ty\0"s).string(), dest.string(), "--comment", ""}), 0)
      << err_.str();
  EXPECT_EQ(out_.str(),
            "c.txt was successfully converted to c.92t.\n"
            "In c.txt, these control characters were left out: TAB (U+0009) in lines 1, 2; VT (U+000B) in line 1; "
            "ESC (U+001B) in line 1; NUL (U+0000) in line 2.\n");
  // The 0x00 near the end belongs to the closing 0x00 0xE0, as in the first test; the NUL of the
  // source is gone.
  const Bytes data{0x00, 0x01, 0x20, 'a', 'b', 'c', 'd', 0x0D, 0x20, 'x', 'y', 0x00, 0xE0};
  EXPECT_EQ(ReadTi92File(ReadFile(dest), false).blocks.at(0).bytes, data);
}

TEST_F(ConvertCommandTest, ArgumentsItCannotUseAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases{
      {},
      {"a.txt"},
      {"a.txt", "b.92t", "c.92t"},
      {"a.txt", "b.92t", "--comment"},
      {"a.txt", "b.92t", "--no-folders"},
      {"", "b.92t"},
  };
  for (const auto& args : cases) {
    EXPECT_THROW(Run(args), CommandUsageError) << (args.empty() ? "(none)" : args.back());
  }
  // The name is relative, so this looks in the working folder of the process and not in the
  // scratch folder.
  EXPECT_FALSE(fs::exists("b.92t"));
}

}  // namespace
}  // namespace vantora
