#include "cli/view_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/picture_file.h"
#include "protocol/screen_picture.h"
#include "cli/receive_commands.h"
#include "files/mono_picture.h"
#include "support/child_process.h"

namespace vantora {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Padded(Bytes& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

void Le(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A file of variables (name, type, data) laid out by hand; blocks carry a zero checksum.
Bytes Ti92File(const std::vector<std::tuple<std::string, std::uint8_t, Bytes>>& variables) {
  Bytes file{'*', '*', 'T', 'I', '9', '2', '*', '*', 0x01, 0x00};
  Padded(file, "main", 8);
  Padded(file, "", 40);
  Le(file, static_cast<std::uint32_t>(variables.size()), 2);
  auto offset = static_cast<std::uint32_t>(0x42 + 16 * variables.size());
  Bytes blocks;
  for (const auto& [name, type, data] : variables) {
    Le(file, offset, 4);
    Padded(file, name, 8);
    file.insert(file.end(), {type, 0, 0, 0});
    blocks.insert(blocks.end(), {0, 0, 0, 0, static_cast<std::uint8_t>(data.size() >> 8),
                                 static_cast<std::uint8_t>(data.size())});
    blocks.insert(blocks.end(), data.begin(), data.end());
    blocks.insert(blocks.end(), {0, 0});
    offset += static_cast<std::uint32_t>(data.size() + 8);
  }
  Le(file, offset, 4);
  file.insert(file.end(), {0xA5, 0x5A});
  file.insert(file.end(), blocks.begin(), blocks.end());
  return file;
}

const Bytes kTwoLineText{0x00, 0x01, 0x20, 'H', 'I', 0x0D, 0x20, 'X', 0x00, 0xE0};
const Bytes kTenByTwoPicture{0x00, 0x02, 0x00, 0x0A, 0x80, 0x40, 0xFF, 0xC0, 0x10};

class ViewCommand : public ::testing::Test {
 protected:
  struct Result {
    int status;
    std::string out, err;
  };

  Result View(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunView(out, err, args);
    return {status, out.str(), err.str()};
  }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  Bytes Read(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

  test::ScratchDir dir_;
};

TEST_F(ViewCommand, PrintsTheLinesOfATextVariable) {
  const auto result = View({Write("abc.92t", Ti92File({{"abc", 0x0B, kTwoLineText}}))});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "HI\nX\n");
  EXPECT_EQ(result.err, "");
  // The mode space is not printed, nor the empty piece after a last line break; an empty line
  // inside stays, and a line of another mode keeps its mark.
  const std::vector<std::pair<Bytes, std::string>> cases{
      {{0x00, 0x01, 0x20, 'H', 'I', 0x0D, 0x20, 'X', 0x0D, 0x00, 0xE0}, "HI\nX\n"},
      {{0x00, 0x01, 0x20, 'a', 0x0D, 0x20, 0x0D, 0x20, 'b', 0x00, 0xE0}, "a\n\nb\n"},
      {{0x00, 0x01, 'C', 'x', 0x00, 0xE0}, "Cx\n"},
  };
  for (const auto& [text, printed] : cases) {
    EXPECT_EQ(View({Write("t.92t", Ti92File({{"t", 0x0B, text}}))}).out, printed);
  }
}

TEST_F(ViewCommand, WritesAPictureVariableAsBmp) {
  const std::string file = Write("pic.92i", Ti92File({{"pic", 0x10, kTenByTwoPicture}}));
  const auto result = View({file, "-o", Path("pic.bmp")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "The picture pic (10 x 2 pixels) was written to " + Path("pic.bmp") + ".\n");
  const Bytes bmp = Read("pic.bmp");
  // Header and palette, then two rows of 2 bytes padded to 4, bottom row first; set bits are white.
  ASSERT_EQ(bmp.size(), 62u + 2u * 4u);
  EXPECT_EQ(Bytes(bmp.begin() + 18, bmp.begin() + 26), (Bytes{10, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(Bytes(bmp.begin() + 62, bmp.end()), (Bytes{0x00, 0x3F, 0, 0, 0x7F, 0xBF, 0, 0}));
}

TEST_F(ViewCommand, WritesAPictureVariableAsPng) {
  const std::string file = Write("pic.92i", Ti92File({{"pic", 0x10, kTenByTwoPicture}}));
  ASSERT_EQ(View({file, "--output", Path("pic.PNG")}).status, 0);
  const Bytes png = Read("pic.PNG");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
  EXPECT_EQ(Bytes(png.begin() + 16, png.begin() + 24), (Bytes{0, 0, 0, 10, 0, 0, 0, 2}));  // IHDR width, height
}

TEST_F(ViewCommand, TellsWhatCannotBeShown) {
  const std::string text = Write("abc.92t", Ti92File({{"abc", 0x0B, kTwoLineText}}));
  const std::string picture = Write("pic.92i", Ti92File({{"pic", 0x10, kTenByTwoPicture}}));
  const std::string empty = Write("empty.92i", Ti92File({{"e", 0x10, {0x00, 0x00, 0x00, 0x00, 0x10}}}));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{Write("g.92g", Ti92File({{"a", 0x0B, kTwoLineText}, {"b", 0x0B, kTwoLineText}}))},
       "You can only view single-text- or single-imagefiles!"},
      {{Write("e.92e", Ti92File({{"e", 0x00, {1, 2}}}))}, "No image- or textvariable was found!"},
      {{picture}, "name the image to write with -o IMAGE"},
      {{picture, "-o", Path("pic.gif")}, "use .bmp or .png"},
      {{empty, "-o", Path("empty.bmp")}, "0 x 0 pixels"},
      {{text, "-o", Path("abc.bmp")}, "leave out -o"},
      {{Path("missing.92t")}, "Cannot open file"},
      {{Write("short.92t", Bytes(70, '*'))}, "Not a TI-92 file"},
  };
  for (const auto& c : cases) {
    const auto result = View(c.args);
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("pic.gif")));
}

// Names from the file and from the command line, and the text itself, are printed escaped.
// Names and text are the calculator's characters (0x1B is ⬆, 0x1F ∈, 0x7F ◆, 0x9B y̅); its
// control bytes are escaped.
TEST_F(ViewCommand, EscapesNamesTextAndMessages) {
  using namespace std::string_literals;
  const std::string picture = Write("pic.92i", Ti92File({{"p\x1B]0;x\x07", 0x10, kTenByTwoPicture}}));
  const std::string image = Path("p\x9B" "2J\\.png");
  const auto written = View({picture, "-o", image});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "The picture p⬆]0;x\\x07 (10 x 2 pixels) was written to " + Path("p\\x9B2J\\x5C.png") +
                             ".\n");
  EXPECT_TRUE(std::filesystem::exists(image));

  const std::string nul = Write("nul.92i", Ti92File({{"p\0q"s, 0x10, kTenByTwoPicture}}));
  // A name ends at its first zero byte.
  EXPECT_NE(View({nul}).err.find("holds the picture variable p (10 x 2"), std::string::npos);

  // The lines keep the set's characters (its control codes are left out, as the viewer does).
  const Bytes odd_text{0x00, 0x01, 0x20, 'H', 0x1F, 0x07, 0x7F, '[', '2', 'J', '\\', 0x9B, 0x00, 0xE0};
  EXPECT_EQ(View({Write("t.92t", Ti92File({{"t", 0x0B, odd_text}}))}).out, "H∈◆[2J\\y̅\n");

  const auto missing = View({Path("gone\x1B]0;x\x07.92t")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("gone\\x1B]0;x\\x07.92t"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.err.find('\x1B'), std::string::npos) << missing.err;
}

TEST_F(ViewCommand, APictureGoesOnlyOntoARegularFile) {
  const std::string picture = Write("pic.92i", Ti92File({{"pic", 0x10, kTenByTwoPicture}}));
  ASSERT_EQ(::mkfifo(Path("pipe.png").c_str(), 0600), 0);
  // A device needs a picture's extension to get past the format check: a link gives it one.
  std::filesystem::create_symlink("/dev/null", Path("null.bmp"));
  struct stat null_before {};
  ASSERT_EQ(::stat("/dev/null", &null_before), 0);
  for (const auto& [image, kind] : {std::pair{Path("null.bmp"), std::string("a symbolic link to a character device")},
                                    {Path("pipe.png"), "a named pipe (FIFO)"}}) {
    SCOPED_TRACE(image);
    const auto result = View({picture, "-o", image});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Cannot create file \"" + image + "\": it is " + kind + ", not a regular file\n");
  }
  struct stat null_after {};
  ASSERT_EQ(::stat("/dev/null", &null_after), 0);
  EXPECT_TRUE(S_ISCHR(null_after.st_mode));
  EXPECT_EQ(null_after.st_rdev, null_before.st_rdev);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("null.bmp")));
  EXPECT_EQ(std::filesystem::status(Path("pipe.png")).type(), std::filesystem::file_type::fifo);
}

TEST_F(ViewCommand, RefusesArgumentsItCannotUse) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"a.92t", "b.92t"}, {"a.92i", "-o"}, {"--bogus", "a.92t"}, {"a.92i", "-o", "x.bmp", "-o", "y.bmp"}}) {
    EXPECT_THROW(View(args), CommandUsageError) << args.size();
  }
}

TEST(PictureFile, WritesAnyWidthWithRowsPaddedToFourBytes) {
  test::ScratchDir dir;
  MonoPicture picture(33, 1);  // 5 bytes a row, padded to 8
  picture.SetBlack(0, 0);
  picture.SetBlack(32, 0);
  const std::string path = dir.path() + "/wide.bmp";
  WritePictureFile(picture, path);
  std::ifstream in(path, std::ios::binary);
  const Bytes bmp((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bmp.size(), 62u + 8u);
  EXPECT_EQ(bmp[2], 70);  // file size
  EXPECT_EQ(bmp[34], 8);  // image size
  EXPECT_EQ(Bytes(bmp.begin() + 62, bmp.end()), (Bytes{0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0}));
}

// A TI-89 sends its whole 240 x 128 buffer and shows the top-left 160 x 100 of it: the file holds that part.
TEST(PictureFile, AScreenshotKeepsThePartTheScreenShows) {
  test::ScratchDir dir;
  ScreenPicture screen;
  screen.SetBlack(0, 0);
  screen.SetBlack(159, 99);
  screen.SetBlack(160, 0);  // beyond what the TI-89 shows
  screen.SetShownSize(160, 100);
  const std::string path = dir.path() + "/ti89.bmp";
  WritePictureFile(screen, path);
  std::ifstream in(path, std::ios::binary);
  const Bytes bmp((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bmp.size(), 62u + 20u * 100u);  // 160 pixels: 20 bytes a row, already a multiple of four
  EXPECT_EQ(bmp[18] | bmp[19] << 8, 160);
  EXPECT_EQ(bmp[22] | bmp[23] << 8, 100);
  // Bottom-up rows: the last row stored is the top one.
  EXPECT_EQ(bmp[62 + 99 * 20], 0x7F);
  EXPECT_EQ(bmp[62 + 99 * 20 + 19], 0xFF);
  EXPECT_EQ(bmp[62 + 19], 0xFE);

  // Sizes outside the buffer keep the whole of it.
  screen.SetShownSize(0, 500);
  EXPECT_EQ(screen.ShownWidth(), ScreenPicture::kWidth);
  EXPECT_EQ(screen.ShownHeight(), ScreenPicture::kHeight);
}

}  // namespace
}  // namespace vantora
