// What the calculator loads: variable and group files, backup files, screen pictures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sim/sim_files.h"
#include "sim/virtual_ti92.h"
#include "test_bytes.h"

namespace vantora::sim {

// Found by GoogleTest next to the type it prints.
void PrintTo(const SimVariable& v, std::ostream* out) {
  *out << v.folder << "\\" << v.name << " type " << int{v.type} << " attribute " << static_cast<int>(v.attribute)
       << " (" << v.data.size() << " bytes)";
}

namespace {

namespace fs = std::filesystem;
using test::BuildTi92File;
using test::FileEntry;

// GoogleTest builds a new fixture object for each test, so each gets an empty directory of its own
// and files from one test cannot reach another. LoadFile and BackupFile are both aliases of this
// class and serve only to name the two suites.
class Scratch : public ::testing::Test {
 protected:
  Scratch() {
    // mkdtemp overwrites the six X characters in place, so it needs this writable copy of the path
    // and not a temporary.
    std::string pattern = (fs::temp_directory_path() / "sim-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~Scratch() override {
    // The overload with an error code is used because an exception thrown out of a destructor
    // would end the whole test program.
    std::error_code error;
    fs::remove_all(dir_, error);
  }
  // Returns the full path so that the call can stand inside the load call. Writing the same name
  // again replaces the earlier content, which the loops over several cases rely on.
  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    test::WriteFile(path, bytes);
    return path;
  }
  // The message of the SimError that action throws, or "" when it throws none.
  static std::string ErrorOf(const std::function<void()>& action) {
    // Only SimError is turned into text; another exception type passes through and fails the test.
    // A missing throw gives "", in which no expected message can be found, so the callers fail
    // then too.
    try {
      action();
    } catch (const SimError& error) {
      return error.what();
    }
    return "";
  }

  fs::path dir_;
};

using LoadFile = Scratch;

TEST_F(LoadFile, SingleVariableGoesToTheDefaultFolderElseMain) {
  const Bytes text{0x00, 0x01, 0x20, 'h', 'i', 0x00, 0xE0};
  // 3000 is 0x0BB8, so both bytes of the block's 16-bit size are nonzero and a reader that swaps
  // or drops one gets another length.
  const Bytes large(3000, 0x5A);
  struct Case {
    std::string default_folder;
    std::string expected_folder;
  };
  // The eight-letter folder fills its name field completely: PutName then writes no zero byte, so
  // the reader has to stop at eight characters by itself.
  for (const Case& c : {Case{"prgs", "prgs"}, Case{"", "main"}, Case{"abcdefgh", "abcdefgh"}}) {
    SCOPED_TRACE(c.default_folder);
    // A new calculator for each case, since folders and variables would otherwise pile up from one
    // case to the next.
    VirtualTi92 calculator;
    calculator.LoadFile(Write("one.92t", BuildTi92File(c.default_folder, {{"note", 0x0B, text}})));
    calculator.LoadFile(Write("big.92s", BuildTi92File(c.default_folder, {{"longname", 0x0C, large}})));
    EXPECT_EQ(calculator.Variables(),
              (std::vector<SimVariable>{{c.expected_folder, "note", 0x0B, text},
                                        {c.expected_folder, "longname", 0x0C, large}}));
    // Two files went into the same folder, which must still be listed only once.
    EXPECT_EQ(calculator.Folders(), std::vector<std::string>{c.expected_folder});
  }
}

TEST_F(LoadFile, GroupWithoutFolderEntriesUsesOneFolderForAll) {
  VirtualTi92 calculator;
  // The entry b has no data at all: its block is just four zero bytes, a size of 0 and the
  // checksum, and it must still load as an empty variable.
  calculator.LoadFile(Write("g.92g", BuildTi92File("", {{"a", 0x00, {1}}, {"b", 0x12, {}}, {"c", 0x0B, {3, 4}}})));
  EXPECT_EQ(calculator.Variables(), (std::vector<SimVariable>{
                                        {"main", "a", 0x00, {1}}, {"main", "b", 0x12, {}}, {"main", "c", 0x0B, {3, 4}}}));
}

TEST_F(LoadFile, GroupWithFolderEntriesPutsEachVariableIntoItsFolder) {
  VirtualTi92 calculator;
  // Something held before the load shows that a group adds to the content and does not replace it.
  calculator.AddVariable({"keep", "old", 0x0B, {7}});
  // A variable ahead of the first folder entry falls back to the default folder.
  calculator.LoadFile(Write("g.92g", BuildTi92File("dflt", {{"first", 0x0B, {9}},
                                                           {"main", 0, {}, true},
                                                           {"a", 0x00, {1}},
                                                           {"b", 0x12, {2, 2}},
                                                           {"prgs", 0, {}, true},
                                                           {"c", 0x0B, {3}},
                                                           {"nothing", 0, {}, true}})));
  // Variables come back in the order they arrived, the one held before first. BuildTi92File gives
  // the folder entries counts of 2, 1 and 0, matching the variables that follow each.
  EXPECT_EQ(calculator.Variables(),
            (std::vector<SimVariable>{{"keep", "old", 0x0B, {7}},
                                      {"dflt", "first", 0x0B, {9}},
                                      {"main", "a", 0x00, {1}},
                                      {"main", "b", 0x12, {2, 2}},
                                      {"prgs", "c", 0x0B, {3}}}));
  // An empty folder entry still makes its folder.
  EXPECT_EQ(calculator.Folders(), (std::vector<std::string>{"keep", "dflt", "main", "prgs", "nothing"}));
}

// The entry count is 16 bits: all 300 variables load, not the 44 of its low byte.
TEST_F(LoadFile, AGroupOfMoreThan255VariablesLoadsWhole) {
  std::vector<FileEntry> entries;
  // Each variable holds the low byte of its index, so neighbours differ in data as well as in
  // name.
  for (int i = 0; i < 300; ++i) entries.push_back({"v" + std::to_string(i), 0x00, {static_cast<std::uint8_t>(i)}});
  VirtualTi92 calculator;
  calculator.LoadFile(Write("big.92g", BuildTi92File("main", entries)));
  // ASSERT and not EXPECT, because back() on an empty vector is undefined.
  ASSERT_EQ(calculator.Variables().size(), 300u);
  // The last entry proves that the table was read to its end; its byte is 299 - 256 = 43.
  EXPECT_EQ(calculator.Variables().back(), (SimVariable{"main", "v299", 0x00, {299 & 0xFF}}));
}

TEST_F(LoadFile, ALoadedVariableReplacesOneOfTheSameName) {
  VirtualTi92 calculator;
  calculator.AddVariable({"main", "a", 0x0B, {1}});
  calculator.AddVariable({"main", "z", 0x0B, {2}});
  // The file's entry differs from the held one in type, length and content, so a partial
  // replacement would show.
  calculator.LoadFile(Write("a.92p", BuildTi92File("main", {{"a", 0x12, {5, 5}}})));
  // The replaced variable keeps its place ahead of z; removing it and appending the new one would
  // give the other order.
  EXPECT_EQ(calculator.Variables(),
            (std::vector<SimVariable>{{"main", "a", 0x12, {5, 5}}, {"main", "z", 0x0B, {2}}}));
}

TEST_F(LoadFile, WhatIsNoVariableFileIsAClearErrorAndLoadsNothing) {
  // The file is 127 bytes long: the header and two table entries end at 98, a's block takes 3 + 8
  // bytes and b's 10 + 8.
  Bytes good = BuildTi92File("", {{"a", 0x0B, {1, 2, 3}}, {"b", 0x0B, Bytes(10, 4)}});
  Bytes cut_data = good;
  cut_data.resize(good.size() - 3);  // b's block loses its checksum and last byte
  Bytes cut_table = BuildTi92File("", {{"a", 0x0B, {}}});
  // The only table entry runs from 0x3C to 0x4C, so cutting at 0x44 leaves 8 of its 16 bytes.
  cut_table.resize(0x44);
  Bytes no_name = good;
  // An entry starts with its 4-byte data offset and the name follows. Names are padded with zeros,
  // so a zero first byte makes the name empty.
  no_name[0x3C + 4] = 0;  // the first entry's name
  Bytes far_offset = good;
  // Offsets are little-endian, so this is the third byte: b's offset of 0x6D becomes 0x7F006D.
  far_offset[0x3C + 16 + 2] = 0x7F;  // b's data offset far past the end
  struct Case {
    std::string file;
    Bytes bytes;
    std::string message;
  };
  // The 52 bytes of short.92g keep the signature but end before the entry count at 0x3A. In
  // long.92g the bad name comes last, after a folder and a good variable, so the file fails only
  // once there is something that could have been kept.
  const std::vector<Case> cases{
      {"text.txt", Bytes(200, 'x'), "is not a variable file of the TI-92 family"},
      {"short.92g", Bytes(good.begin(), good.begin() + 52), "is not a variable file of the TI-92 family"},
      {"cut_data.92g", cut_data, "the data of b runs past the end of the file"},
      {"cut_table.92g", cut_table, "is cut short in its entry table"},
      {"no_name.92g", no_name, "entry 1 has no name"},
      {"far.92g", far_offset, "the data of b lies outside the file"},
      {"backup.92b", BuildTi92File("", {{"2.01", 0x1D, Bytes(100, 1)}}), "is a backup file"},
      {"long.92g", BuildTi92File("", {{"a", 0x1F, {}, true}, {"ok", 0x0B, {1}}, {"bad\\n", 0x0B, {1}}}),
       "a backslash cannot be part of a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    VirtualTi92 calculator;
    const fs::path path = Write(c.file, c.bytes);
    const std::string message = ErrorOf([&] { calculator.LoadFile(path); });
    // The message must name the file as well as the reason, since a user may load several at once.
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // A failed load is all or nothing: neither the variables nor the folders read ahead of the
    // fault may stay behind.
    EXPECT_TRUE(calculator.Variables().empty());
    EXPECT_TRUE(calculator.Folders().empty());
  }
  VirtualTi92 calculator;
  const fs::path missing = dir_ / "missing.92g";
  EXPECT_NE(ErrorOf([&] { calculator.LoadFile(missing); }).find("cannot read " + missing.string()),
            std::string::npos);
}

TEST_F(LoadFile, TheFamilysFilesLoadWithTheirAttributes) {
  const std::vector<FileEntry> entries{{"prgs", 0, {}, true},
                                       {"none", 0x0B, {1}, false, 0},
                                       {"locked", 0x0B, {2}, false, 1},
                                       {"arch2", 0x0C, {3}, false, 2},
                                       {"arch3", 0x0C, {4}, false, 3}};
  // The folder entry wins over the default folder main. The attribute bytes 2 and 3 both come out
  // as Archived, 1 as Locked.
  const std::vector<SimVariable> flash{{"prgs", "none", 0x0B, {1}},
                                       {"prgs", "locked", 0x0B, {2}, VarAttribute::Locked},
                                       {"prgs", "arch2", 0x0C, {3}, VarAttribute::Archived},
                                       {"prgs", "arch3", 0x0C, {4}, VarAttribute::Archived}};
  for (const std::string signature : {"**TI89**", "**TI92P*", "**V200**"}) {
    SCOPED_TRACE(signature);
    // The calculator stays a TI-89 for all three signatures: a file of one Flash model loads on
    // another.
    VirtualTi92 calculator(CalcModel::Ti89);
    calculator.LoadFile(Write("g.89g", BuildTi92File("main", entries, signature)));
    EXPECT_EQ(calculator.Variables(), flash);
  }
  // A TI-92 file keeps nothing in that byte: whatever stands there, nothing is locked.
  VirtualTi92 ti92;
  ti92.LoadFile(Write("g.92g", BuildTi92File("main", entries)));
  for (const SimVariable& variable : ti92.Variables()) EXPECT_EQ(variable.attribute, VarAttribute::None);
  // Without this count the loop above would also pass if nothing had been loaded.
  EXPECT_EQ(ti92.Variables().size(), 4u);
  // Another signature of the same length is still no variable file.
  EXPECT_NE(ErrorOf([&] { ti92.LoadFile(Write("x.83g", BuildTi92File("main", entries, "**TI83F*"))); })
                .find("is not a variable file of the TI-92 family"),
            std::string::npos);
}

TEST_F(LoadFile, AFlashFileGivesItsApplicationsAndFailsClearlyOtherwise) {
  // A part that is no application stands first in the file, so the reader has to step over it by
  // its length to find the others.
  const Bytes licence = test::BuildFlashPart("licence", 0x98, 0x3E, Bytes(30, 'L'));
  const Bytes first = test::BuildFlashPart("first", 0x98, 0x24, {0x81, 1, 2});
  // 70000 does not fit into 16 bits, so a reader that takes only the low half of the length field
  // would see 4464 bytes.
  const Bytes second = test::BuildFlashPart("longname", 0x98, 0x24, Bytes(70000, 0x81));
  const std::vector<SimApplication> apps =
      ReadFlashApplications(Write("apps.89k", test::Concat({licence, first, second})), 0x98);
  EXPECT_EQ(apps, (std::vector<SimApplication>{{"first", {0x81, 1, 2}}, {"longname", Bytes(70000, 0x81)}}));

  Bytes cut = first;
  // The length field still announces three bytes while only two follow.
  cut.pop_back();
  struct Case {
    Bytes bytes;
    std::string message;
  };
  // In the second case a good part is followed by ten stray bytes, and the whole file is refused.
  // The fourth differs from a good part in its device byte, 0x88 where the call asks for 0x98.
  const std::vector<Case> cases{
      {test::BuildTi92File("", {{"a", 0x0B, {1}}}), "not a Flash file"},
      {test::Concat({first, Bytes(10, 0)}), "not a Flash file"},
      {cut, "a part is cut short"},
      {test::BuildFlashPart("first", 0x88, 0x24, {0x81}), "the file is for another calculator"},
      {licence, "holds no Flash application"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const fs::path path = Write("bad.89k", c.bytes);
    EXPECT_NE(ErrorOf([&] { ReadFlashApplications(path, 0x98); }).find(c.message), std::string::npos);
  }
}

TEST(VirtualTi92State, AttributesAndFoldersOnAFlashModel) {
  VirtualTi92 calculator(CalcModel::Ti92Plus);
  // Every variable of a Flash model lives in a folder.
  EXPECT_THROW(calculator.AddVariable({"", "a", 0x0B, {}}), SimError);
  // No variable a is held yet, so there is nothing to archive; the same call succeeds once it has
  // been added.
  EXPECT_THROW(calculator.SetAttribute("main", "a", VarAttribute::Archived), SimError);
  calculator.AddVariable({"main", "a", 0x0B, {1}});
  calculator.SetAttribute("main", "a", VarAttribute::Archived);
  EXPECT_EQ(calculator.Variables(), (std::vector<SimVariable>{{"main", "a", 0x0B, {1}, VarAttribute::Archived}}));
  EXPECT_THROW(calculator.AddApplication(""), SimError);
  EXPECT_THROW(calculator.AddApplication("ninechars"), SimError);
}

TEST(VirtualTi92State, RejectsVariablesTheCalculatorCannotHold) {
  VirtualTi92 calculator;
  // Each row breaks one rule: a name of 1 to 8 characters, a folder of at most 8, no folder type
  // as a variable, and data whose length fits into 16 bits.
  const std::vector<SimVariable> bad{{"main", "", 0x0B, {}},
                                     {"main", "ninechars", 0x0B, {}},
                                     {"ninechars", "a", 0x0B, {}},
                                     {"main", "a", 0x1F, {}},
                                     {"main", "a", 0x0B, Bytes(65536, 0)}};
  for (const SimVariable& variable : bad) {
    EXPECT_THROW(calculator.AddVariable(variable), SimError) << variable.folder << "\\" << variable.name;
  }
  EXPECT_THROW(calculator.AddFolder(""), SimError);
  EXPECT_THROW(calculator.AddFolder("a\\b"), SimError);
  for (const char* folder : {"", "ninechars", "a\\b"}) {
    EXPECT_THROW(calculator.SetCurrentFolder(folder), SimError) << folder;
  }
  // A refused name leaves the current folder as it was.
  EXPECT_EQ(calculator.CurrentFolder(), "main");
  EXPECT_TRUE(calculator.Variables().empty());
  // The bad variables named folders too; a refused variable must not create its folder on the way.
  EXPECT_TRUE(calculator.Folders().empty());
  // 65535 bytes is the largest size accepted, one less than the refused row above. The folder main
  // comes into being with its first variable.
  calculator.AddVariable({"main", "a", 0x0B, Bytes(65535, 0)});
  EXPECT_EQ(calculator.Folders(), std::vector<std::string>{"main"});
}

using BackupFile = Scratch;

TEST_F(BackupFile, ItsRawBlockBecomesTheMemoryImage) {
  Bytes image(2500);
  // The pattern repeats only after 256 bytes, because 7 is odd, so a small shift or a lost byte
  // changes the image.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 1);
  VirtualTi92 calculator;
  EXPECT_EQ(calculator.LoadBackupFile(Write("b.92b", BuildTi92File("", {{"2.01", 0x1D, image}}))), image);
  EXPECT_EQ(calculator.MemoryImage(), image);

  const fs::path variables = Write("v.92g", BuildTi92File("", {{"a", 0x0B, {1}}}));
  EXPECT_NE(ErrorOf([&] { calculator.LoadBackupFile(variables); }).find("holds no backup"),
            std::string::npos);
  Bytes broken = BuildTi92File("", {{"2.01", 0x1D, image}});
  // Ten bytes fewer take away the checksum and the last eight bytes of the image.
  broken.resize(broken.size() - 10);
  const fs::path cut = Write("cut.92b", broken);
  EXPECT_NE(ErrorOf([&] { calculator.LoadBackupFile(cut); }).find("does not fit the file"), std::string::npos);
  // Both failed loads must leave the image of the first one in place.
  EXPECT_EQ(calculator.MemoryImage(), image);
}

// Screen pictures. The reference pattern has pixels at every corner and a shape that
// shows a flipped row order, a wrong bit order or a shifted row at once.
bool Dark(std::size_t x, std::size_t y) {
  if ((x == 0 || x == 239) && (y == 0 || y == 127)) return true;
  // The first term draws slanted stripes: row 0 is dark at x = 0, 11 and 22, row 1 at x = 9 and
  // 20. The block of 3 by 20 pixels exists only at the top left, so a mirrored picture differs.
  return (x * 7 + y * 3) % 11 == 0 || (y < 20 && x < 3);
}

Screen Reference() {
  Screen screen{};
  for (std::size_t y = 0; y < 128; ++y) {
    for (std::size_t x = 0; x < 240; ++x) {
      // A row takes 30 bytes and the leftmost pixel is the highest bit. The pixel at 239, 127 is
      // bit 0x01 of byte 127 * 30 + 29 = 3839, the last one.
      if (Dark(x, y)) screen[y * 30 + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return screen;
}

Bytes P4(int width, int height) {
  // Width and height change only the header; the pixel data is the full reference in any case. The
  // comment line checks that the reader skips it.
  const std::string header = "P4\n# made by hand\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  Bytes out(header.begin(), header.end());
  const Screen screen = Reference();
  out.insert(out.end(), screen.begin(), screen.end());
  return out;
}

Bytes P1() {
  std::string text = "P1\n240 # width\n128\n";
  for (std::size_t y = 0; y < 128; ++y) {
    // A space follows only the dark pixels in odd columns, so the text has digits both run
    // together and apart, as the format allows.
    for (std::size_t x = 0; x < 240; ++x) text += Dark(x, y) ? (x % 2 != 0 ? "1 " : "1") : "0";
    text += "\n";
  }
  return Bytes(text.begin(), text.end());
}

struct Rgb {
  std::uint8_t r, g, b;
};
// Dark only when red and blue are read the right way round.
constexpr Rgb kDarkColour{0, 100, 255};
// Red weighs about 30 percent, green 59 and blue 11, so this colour comes to about 135 of 255 and
// the dark one to 87. Swapping red and blue exchanges the two.
constexpr Rgb kLightColour{255, 100, 0};

// An uncompressed BMP of the reference: 1, 24 or 32 bits, bottom-up unless top_down.
Bytes Bmp(unsigned bits, bool top_down, bool bitfields = false, bool dark_is_zero = false,
          int height = 128) {
  const std::size_t rows = static_cast<std::size_t>(height);
  // BMP rows are padded to a multiple of 4 bytes. At 1 bit the 30 bytes of pixels become 32; at 24
  // and 32 bits the rows are 720 and 960 bytes with no padding.
  const std::size_t stride = (240 * bits + 31) / 32 * 4;
  const std::size_t info = bitfields ? 40 + 12 : 40;
  const std::size_t palette = bits == 1 ? 8 : 0;
  const std::size_t pixels_at = 14 + info + palette;
  Bytes out{'B', 'M'};
  test::PutLe32(out, pixels_at + stride * rows);
  test::PutLe32(out, 0);
  test::PutLe32(out, pixels_at);
  test::PutLe32(out, 40);
  test::PutLe32(out, 240);
  // A negative height marks rows stored from the top down; -128 is written as 0xFFFFFF80.
  test::PutLe32(out, top_down ? static_cast<std::uint32_t>(-height) : static_cast<std::uint32_t>(height));
  test::PutLe16(out, 1);
  test::PutLe16(out, bits);
  // Compression 3 means that colour masks follow the 40-byte header; the pixels themselves stay
  // uncompressed.
  test::PutLe32(out, bitfields ? 3 : 0);
  test::PutLe32(out, stride * rows);
  test::PutLe32(out, 2835);
  test::PutLe32(out, 2835);
  test::PutLe32(out, bits == 1 ? 2 : 0);
  test::PutLe32(out, 0);
  if (bitfields) {
    // Red in the lowest byte, unlike the usual order.
    test::PutLe32(out, 0x000000FF);
    test::PutLe32(out, 0x0000FF00);
    test::PutLe32(out, 0x00FF0000);
  }
  if (bits == 1) {
    const Bytes black{0, 0, 0, 0};
    const Bytes white{255, 255, 255, 0};
    const Bytes& first = dark_is_zero ? black : white;
    const Bytes& second = dark_is_zero ? white : black;
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
  }
  for (std::size_t i = 0; i < rows; ++i) {
    // In a bottom-up file of 128 rows the first stored row is picture row 127.
    const std::size_t y = top_down ? i : rows - 1 - i;
    Bytes row(stride, 0);
    for (std::size_t x = 0; x < 240; ++x) {
      const bool dark = y < 128 && Dark(x, y);
      const Rgb c = dark ? kDarkColour : kLightColour;
      if (bits == 1) {
        // The bit is an index into the palette: dark pixels are 1 when white comes first and 0
        // when black does. A reader that ignores the palette gets one of the two wrong.
        if (dark != dark_is_zero) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      } else if (bits == 24) {
        row[3 * x] = c.b;
        row[3 * x + 1] = c.g;
        row[3 * x + 2] = c.r;
      } else if (bitfields) {
        row[4 * x] = c.r;
        row[4 * x + 1] = c.g;
        row[4 * x + 2] = c.b;
        // No mask covers this byte, so its value must not change the colour; the plain 32-bit form
        // stores 0 here.
        row[4 * x + 3] = 0xFF;
      } else {
        row[4 * x] = c.b;
        row[4 * x + 1] = c.g;
        row[4 * x + 2] = c.r;
        row[4 * x + 3] = 0x00;
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

TEST(ScreenPicture, EveryFormatGivesTheSameBits) {
  const Screen reference = Reference();
  struct Case {
    std::string name;
    Bytes content;
  };
  // The raw case has no header and is known only by its length of 3840 bytes.
  const std::vector<Case> cases{
      {"raw", Bytes(reference.begin(), reference.end())},
      {"P4", P4(240, 128)},
      {"P1", P1()},
      {"BMP 1 bit", Bmp(1, false)},
      {"BMP 1 bit, palette dark first", Bmp(1, false, false, true)},
      {"BMP 24 bits", Bmp(24, false)},
      {"BMP 24 bits top-down", Bmp(24, true)},
      {"BMP 32 bits", Bmp(32, false)},
      {"BMP 32 bits bit fields top-down", Bmp(32, true, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeScreen(c.content), reference);
  }
}

TEST(ScreenPicture, DarkMeansBelowHalfTheLuminance) {
  Bytes bmp = Bmp(24, true);
  // File header and info header take 14 + 40 bytes and 24-bit files have no palette. The top-down
  // order makes this the top left pixel, which is the highest bit of the first screen byte.
  const std::size_t first_pixel = 14 + 40;
  const auto paint = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    bmp[first_pixel] = b;
    bmp[first_pixel + 1] = g;
    bmp[first_pixel + 2] = r;
    return (DecodeScreen(bmp)[0] & 0x80) != 0;
  };
  // 127 of 255 is 49.8 percent and 128 is 50.2, so the pair sits directly on either side of the
  // limit.
  EXPECT_TRUE(paint(127, 127, 127));
  EXPECT_FALSE(paint(128, 128, 128));
  EXPECT_TRUE(paint(255, 0, 255));   // bright, but only 41 % luminance
  EXPECT_FALSE(paint(0, 255, 0));    // green alone is 59 %
}

TEST(ScreenPicture, OtherSizesAndFormatsAreClearErrors) {
  Bytes rle = Bmp(24, false);
  // Byte 30 is the low byte of the compression field, where 1 means run-length coding.
  rle[30] = 1;
  Bytes eight_bits = Bmp(24, false);
  // Byte 28 is the low byte of the bits per pixel.
  eight_bits[28] = 8;
  Bytes cut_bmp = Bmp(24, false);
  // 100 bytes are less than one row of 720, so only the last row is incomplete.
  cut_bmp.resize(cut_bmp.size() - 100);
  Bytes cut_p4 = P4(240, 128);
  cut_p4.resize(cut_p4.size() - 1);
  Bytes cut_p1 = P1();
  cut_p1.resize(cut_p1.size() / 2);
  struct Case {
    std::string name;
    Bytes content;
    std::string message;
  };
  const std::vector<Case> cases{
      {"P4 of 100 x 50", P4(100, 50), "is 100 x 50 pixels; the screen is 240 x 128"},
      {"BMP of 240 x 127", Bmp(24, false, false, false, 127), "is 240 x 127 pixels"},
      {"RLE BMP", rle, "compressed"},
      {"8-bit BMP", eight_bits, "8 bits per pixel"},
      {"short BMP", cut_bmp, "ends before its last row"},
      {"short P4", cut_p4, "ends before its last row"},
      {"short P1", cut_p1, "ends before its last pixel"},
      {"PNG", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "not a screen"},
      {"3839 raw bytes", Bytes(3839, 0), "not a screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeScreen(c.content);
      // Reached only when DecodeScreen did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const SimError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace vantora::sim
