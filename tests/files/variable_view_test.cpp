/*
 * Builds calculator files and received-transfer files byte by byte in scratch folders, then checks
 * the text lines, pictures and status lines that are read back from them. The helpers lay out a
 * file whose table offsets point at length-prefixed blocks, so a test can damage a known position
 * and expect a particular error. The tests climb from the bare decoders, through
 * ReadSingleFileVariable and ReadReceivedVariable, which report failure by throwing, to
 * ExtractData and ViewReceivedItem, which return false and put messages on the scripted host. The
 * viewers keep their contents between calls, so the order of calls within those tests matters.
 */
#include "files/variable_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "files/classify_fixtures.h"
#include "files/file_errors.h"
#include "files/temp_receive_files.h"
#include "support/child_process.h"
#include "support/scripted_host.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::ScratchDir;
using test::ScriptedHost;

// The two calculator variables of the viewer's examples, as their data after the length word.
const Bytes kTwoLineText{0x00, 0x01, 0x20, 'H', 'I', 0x0D, 0x20, 'X', 0x00, 0xE0};
// Height 2 comes first, then width 10, both big-endian, then two bytes for each row and the type
// tag 0x10. 0x80 0x40 blackens columns 0 and 9; 0xFF 0xC0 blackens all ten.
const Bytes kTenByTwoPicture{0x00, 0x02, 0x00, 0x0A, 0x80, 0x40, 0xFF, 0xC0, 0x10};

// Shorter text is filled up with zeros; longer text is cut at the width and gets no closing zero.
// Zeros inside the text are copied like other bytes, which the name test needs.
void Padded(Bytes& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// Writes the low 32 bits, lowest byte first: 0x52 becomes 52 00 00 00.
void Le32(Bytes& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Zero prefix, big-endian length, data, checksum.
Bytes Block(const Bytes& data) {
  // The length counts the data alone: ten bytes give 00 0A and a block of 4 + 2 + 10 + 2 = 18
  // bytes. Two bytes hold it, so the data must stay below 65536 bytes. The checksum is written as
  // zero, and the tests that expect a successful read depend on that being accepted.
  Bytes block{0, 0, 0, 0, static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())};
  block.insert(block.end(), data.begin(), data.end());
  block.insert(block.end(), {0, 0});
  return block;
}

// One row of the file's table. Type 0x1F marks a folder, which gets a row but no block.
struct Entry {
  std::string name;
  std::uint8_t type;
  Bytes data;  // folder entries: none
};

// A TI-92 file of the given entries; `gap` filler bytes lie between the marker and the first block.
Bytes ViewedTi92File(const std::vector<Entry>& entries, std::size_t gap = 0) {
  // The fields before the entry count take 8 + 2 + 8 + 40 = 58 bytes, which puts the count at 0x3A
  // and the table at 0x3C. The damage test patches these positions by number, so a changed layout
  // must be carried over there.
  Bytes file{'*', '*', 'T', 'I', '9', '2', '*', '*', 0x01, 0x00};
  Padded(file, "main", 8);
  Padded(file, "a comment", 40);
  file.insert(file.end(), {static_cast<std::uint8_t>(entries.size()), 0});
  // The first block lies behind the header (0x3C bytes), 16 bytes for each entry, the closing
  // offset (4), the marker (2) and the gap. One entry without a gap gives 0x42 + 0x10 = 0x52.
  std::uint64_t offset = 0x42 + 16 * entries.size() + gap;
  Bytes blocks;
  for (const Entry& entry : entries) {
    Le32(file, offset);
    Padded(file, entry.name, 8);
    file.insert(file.end(), {entry.type, 0, 0, 0});
    // A folder leaves the offset where it is, so its row holds the same offset as the variable
    // that follows it.
    if (entry.type != 0x1F) {
      const Bytes block = Block(entry.data);
      blocks.insert(blocks.end(), block.begin(), block.end());
      offset += block.size();
    }
  }
  // After the last block has been added, the offset equals the length of the whole file.
  Le32(file, offset);
  file.insert(file.end(), {0xA5, 0x5A});
  file.insert(file.end(), gap, 0xEE);
  file.insert(file.end(), blocks.begin(), blocks.end());
  return file;
}

using test::WriteBytes;

// The black pixels as rows of '#' and '.'.
std::vector<std::string> Rows(const MonoPicture& picture) {
  // A picture of height 0 gives an empty list, while a height above 0 with width 0 would give
  // empty strings.
  std::vector<std::string> rows;
  for (int y = 0; y < picture.Height(); ++y) {
    std::string row;
    for (int x = 0; x < picture.Width(); ++x) row += picture.IsBlack(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(TextDecoder, TurnsBytesIntoLines) {
  struct Case {
    Bytes bytes;
    std::vector<std::string> lines;
  };
  // 0x0D separates lines rather than ending them, so n of them give n + 1 lines: empty input is
  // one empty line, and a trailing 0x0D adds an empty last line. The literal is split before "a"
  // because a hex escape would otherwise take that letter in as a further digit.
  const std::vector<Case> cases{
      // The example variable without its two leading bytes and its tag.
      {{0x20, 'H', 'I', 0x0D, 0x20, 'X', 0x00}, {" HI", " X"}},
      {{}, {""}},
      {{0x20, 'A', 0x0D}, {" A", ""}},
      // Control codes other than 0x0D are dropped; the characters of the set (0x0B, 0x0E up) are kept.
      {{0x01, 0x0A, 0x0B, 0x0C, 0x0E, 0x1E, 0x1F, 'a', 0x7F, 0xFF, 0x09, 0x00}, {"\x0B\x0E\x1E\x1F" "a\x7F\xFF"}},
      {{0x0D, 0x0D}, {"", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeTextLines(c.bytes), c.lines);
}

TEST(PictureDecoder, PaintsRowsOfTheDeclaredWidth) {
  struct Case {
    int width, height;
    Bytes bitmap;
    std::vector<std::string> rows;
  };
  // Rows start on a byte boundary and the highest bit is the leftmost pixel. Width 10 takes two
  // bytes a row, and in the second byte 0x40 is column 8 + 1 = 9.
  const std::vector<Case> cases{
      {10, 2, {0x80, 0x40, 0xFF, 0xC0}, {"#........#", "##########"}},
      // Width 8: one byte a row.
      {8, 3, {0x81, 0x18, 0xFF}, {"#......#", "...##...", "########"}},
      // Width 9: two bytes a row; the bits past the ninth fall outside.
      {9, 2, {0x00, 0xFF, 0x80, 0x80}, {"........#", "#.......#"}},
      // A bitmap longer than the picture paints nothing outside it.
      {3, 1, {0xFF, 0xFF, 0xFF}, {"###"}},
      // A short bitmap leaves the rest white.
      {4, 2, {0x90}, {"#..#", "...."}},
      {0, 0, {0xFF, 0xFF}, {}},
  };
  for (const Case& c : cases) {
    const MonoPicture picture = DecodePicture(c.width, c.height, c.bitmap);
    EXPECT_EQ(picture.Width(), c.width);
    EXPECT_EQ(picture.Height(), c.height);
    EXPECT_EQ(Rows(picture), c.rows) << c.width << " x " << c.height;
  }
}

TEST(PictureDecoder, RefusesSizesItCannotHold) {
  // 65535 x 65535 is 4294836225 pixels, more than a 32-bit signed int can hold, so the size check
  // needs wider arithmetic. The second call shows that a large side alone is no reason to refuse,
  // nor is a bitmap far too short for it.
  EXPECT_THROW(DecodePicture(65535, 65535, Bytes{}), EFileFormatError);
  EXPECT_NO_THROW(DecodePicture(65535, 1, Bytes{0xFF}));
}

TEST(MonoPicture, ResizeKeepsThePixelsInside) {
  MonoPicture picture(10, 2);
  picture.SetBlack(0, 0);
  picture.SetBlack(9, 1);
  picture.SetBlack(10, 0);  // outside: ignored
  picture.SetBlack(-1, 0);
  EXPECT_EQ(picture.BlackCount(), 2u);
  // Two bytes a row: column 0 of row 0 is 0x80 in the first byte, column 9 of row 1 is 0x40 in the
  // fourth.
  EXPECT_EQ(picture.Bytes(), (Bytes{0x80, 0x00, 0x00, 0x40}));
  picture.Resize(5, 3);
  // The pixel at (9, 1) falls outside the new width and is lost, and the added third row starts
  // white.
  EXPECT_EQ(Rows(picture), (std::vector<std::string>{"#....", ".....", "....."}));
  picture.FillWhite();
  EXPECT_EQ(picture.BlackCount(), 0u);
  EXPECT_THROW(MonoPicture(-1, 2), std::invalid_argument);
  // 8192 x 4096 is 33554432 pixels. The constructor reports this as std::length_error, whereas
  // DecodePicture reports an oversized picture as EFileFormatError.
  EXPECT_THROW(MonoPicture(1 << 13, 1 << 12), std::length_error);
}

// GoogleTest builds a new fixture object for each test, so each has a ScratchDir of its own.
class FileView : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path path = fs::path(scratch_.path()) / name;
    WriteBytes(path, bytes);
    return path;
  }

  ScratchDir scratch_;
};

TEST_F(FileView, ReadsTheTextVariable) {
  const auto view = ReadSingleFileVariable(Write("abc.92t", ViewedTi92File({{"abc", 0x0B, kTwoLineText}})));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->type, kTextVariableType);
  EXPECT_EQ(view->lines, (std::vector<std::string>{" HI", " X"}));
  // The size shown includes the length word: 10 bytes of data and 2 of length.
  EXPECT_EQ(view->Status(), "Viewing abc (12 bytes)");
}

TEST_F(FileView, ReadsEveryFamilysFiles) {
  for (const std::string signature : {"**TI89**", "**TI92P*", "**V200**"}) {
    Bytes bytes = ViewedTi92File({{"abc", 0x0B, kTwoLineText}});
    // Each signature is eight characters long, so it overwrites the old one exactly and the
    // offsets behind it stay valid.
    std::copy(signature.begin(), signature.end(), bytes.begin());
    const auto view = ReadSingleFileVariable(Write("abc.89t", bytes));
    ASSERT_TRUE(view) << signature;
    EXPECT_EQ(view->lines, (std::vector<std::string>{" HI", " X"})) << signature;
  }
}

TEST_F(FileView, ReadsThePictureVariableWithItsFolder) {
  const auto view =
      ReadSingleFileVariable(Write("g.92g", ViewedTi92File({{"pics", 0x1F, {}}, {"tenbytwo", 0x10, kTenByTwoPicture}})));
  ASSERT_TRUE(view);
  // The folder's name comes from the 0x1F entry before the variable. The size is 9 bytes of
  // picture data plus the length word.
  EXPECT_EQ(view->Status(), "Viewing pics\\tenbytwo (11 bytes)");
  EXPECT_EQ(Rows(view->picture), (std::vector<std::string>{"#........#", "##########"}));
}

// Other software leaves bytes after the zero that ends a name: the viewer names the variable
// without them.
TEST_F(FileView, ANameEndsAtItsFirstZero) {
  // The explicit lengths keep the bytes after the zero; a string built from the bare literal would
  // stop at it and the test would prove nothing.
  const auto view = ReadSingleFileVariable(Write(
      "g.92g", ViewedTi92File({{std::string("group\0fi", 8), 0x1F, {}}, {std::string("data\0\0f", 7), 0x0B, kTwoLineText}})));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->Status(), "Viewing group\\data (12 bytes)");
}

TEST_F(FileView, ReadsDataBeyondSixtyFourKilobytes) {
  // The offset's low 16 bits (0x0052) point at the filler; only the full value finds the text.
  const std::size_t gap = 0x10000;
  // The block starts at 0x42 + 0x10 + 0x10000 = 0x10052. A reader that cut the offset to 0x0052
  // would land in the 0xEE filler and take 0xEEEE as the length.
  const fs::path file = Write("far.92t", ViewedTi92File({{"far", 0x0B, kTwoLineText}}, gap));
  const auto view = ReadSingleFileVariable(file);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->lines, (std::vector<std::string>{" HI", " X"}));
}

TEST_F(FileView, RefusesSeveralVariablesAndFindsNothingInOthers) {
  const fs::path group = Write("three.92g", ViewedTi92File({{"a", 0x0B, kTwoLineText},
                                                      {"b", 0x10, kTenByTwoPicture},
                                                      {"c", 0x00, {1, 2}}}));
  EXPECT_EQ(IncludedVariableCount(group), 3u);
  // Several variables give an empty result without an exception, which lets the caller tell this
  // case from a file with nothing to show.
  EXPECT_FALSE(ReadSingleFileVariable(group));

  // One variable of another type, no entries at all, and a folder alone: all three must end in the
  // same exception.
  for (const fs::path& file : {Write("x.92e", ViewedTi92File({{"x", 0x00, {1, 2, 3}}})), Write("empty.92g", ViewedTi92File({})),
                               Write("folder.92g", ViewedTi92File({{"main", 0x1F, {}}}))}) {
    try {
      ReadSingleFileVariable(file);
      ADD_FAILURE() << file << " showed something";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), "No image- or textvariable was found!");
      // The handler would also catch derived classes, so the class name is checked to make sure
      // that the plain Exception was thrown.
      EXPECT_STREQ(error.ClassName(), "Exception");
    }
  }
}

TEST_F(FileView, DamagedFilesEndInTheFileErrors) {
  const Bytes good = ViewedTi92File({{"abc", 0x0B, kTwoLineText}});
  // Each call patches a new copy of the good file, so the damages do not add up. The patch must
  // fit inside the file's 100 bytes.
  auto with = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    Bytes damaged = good;
    std::copy(bytes.begin(), bytes.end(), damaged.begin() + static_cast<std::ptrdiff_t>(at));
    return damaged;
  };
  // 0x3C is the entry's offset, 0x56 the length word (block at 0x52 plus the four-byte prefix) and
  // 0x3A the entry count. The offset 0xFFFFFFFE would wrap round to a small position if the prefix
  // were added in 32 bits. Cutting five bytes removes the checksum and the last three bytes of
  // data.
  const std::vector<std::tuple<std::string, Bytes, std::string>> cases{
      {"offset beyond the file", with(0x3C, {0x00, 0x00, 0x01, 0x00}), "Read beyond end of file"},
      {"offset near 4 GB", with(0x3C, {0xFE, 0xFF, 0xFF, 0xFF}), "Read beyond end of file"},
      {"length beyond the file", with(0x56, {0xFF, 0xF0}), "Read beyond end of file"},
      {"entry count beyond the file", with(0x3A, {200}), "its table of 200 entries does not fit in the file"},
      {"cut short", Bytes(good.begin(), good.end() - 5), "Read beyond end of file"},
      {"no signature", with(0, {'*', '*', 'T', 'I', '8', '5'}), "Not a TI-92 file"},
      {"52 bytes", Bytes(good.begin(), good.begin() + 52), "Not a TI-92 file"},
  };
  for (const auto& [what, bytes, message] : cases) {
    const fs::path file = Write("damaged.92t", bytes);
    try {
      ReadSingleFileVariable(file);
      ADD_FAILURE() << what << ": no error";
    } catch (const Exception& error) {
      // The message is searched for the expected part rather than compared whole, so text around
      // it does not matter.
      EXPECT_NE(error.Message().find(message), std::string::npos) << what << ": " << error.Message();
    }
  }
  EXPECT_THROW(ReadSingleFileVariable(fs::path(scratch_.path()) / "missing.92t"), EFOpenError);
  // A folder given as the file must fail at opening, just like a missing file.
  EXPECT_THROW(ReadSingleFileVariable(scratch_.path()), EFOpenError);
}

TEST_F(FileView, HugePictureSizesAreRefused) {
  // Height and width are both 65535 with a single bitmap byte behind them, so the declared size
  // has to be refused whatever data follows.
  const fs::path file = Write("huge.92i", ViewedTi92File({{"huge", 0x10, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10}}}));
  EXPECT_THROW(ReadSingleFileVariable(file), EFileFormatError);
}

TEST_F(FileView, RandomDamageNeverEscapesTheErrorFamily) {
  const Bytes good = ViewedTi92File({{"pics", 0x1F, {}}, {"pic", 0x10, kTenByTwoPicture}});
  // The fixed seed gives the same damage on every run, so a failing round can be repeated.
  std::mt19937 random(4);
  const fs::path file = fs::path(scratch_.path()) / "fuzz.92g";
  for (int round = 0; round < 2000; ++round) {
    Bytes bytes = good;
    const int changes = 1 + round % 6;
    for (int i = 0; i < changes; ++i) {
      // The right side of an assignment is evaluated first since C++17, so the value is drawn
      // before the position and the sequence does not depend on the compiler.
      bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    }
    // Every seventh round also shortens the file, possibly to nothing, since the remainder can be
    // 0.
    if (round % 7 == 0) bytes.resize(random() % bytes.size());
    WriteBytes(file, bytes);
    try {
      const auto view = ReadSingleFileVariable(file);
      // A read that succeeds is fine too, as long as the picture keeps to the limit. The product
      // is formed in 64 bits so that it cannot overflow. An exception outside the Exception
      // family, such as std::length_error, is not caught here and fails the test.
      if (view && view->type == kPictureVariableType) {
        EXPECT_LE(std::int64_t{view->picture.Width()} * view->picture.Height(), MonoPicture::kMaxPixels);
      }
    } catch (const Exception&) {
      // the error box's business
    }
  }
}

// Appends a received variable the way the receive does: length word, data, index record.
void Add(TempReceiveWriter& writer, const std::string& name, std::uint8_t type, const Bytes& data) {
  // The start is taken before the length word is written, so the record spans that word and its
  // size is the data plus 2. The first ten-byte text runs from 0 to 12.
  const std::int32_t start = writer.DataPosition();
  writer.WriteData(Bytes{static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())});
  writer.WriteData(data);
  writer.AddRecord({name, start, writer.DataPosition(), static_cast<std::int32_t>(data.size() + 2), type});
}

class ReceivedView : public ::testing::Test {
 protected:
  // Leaves three rows in a data file of 12 + 11 + 4 = 27 bytes. The writer is closed before a test
  // reads the files.
  ReceivedView() : paths_(TempFilesIn(scratch_.path())) {
    TempReceiveWriter writer(paths_, true);
    Add(writer, "main\\abc", 0x0B, kTwoLineText);
    Add(writer, "main\\pic", 0x10, kTenByTwoPicture);
    Add(writer, "main\\x", 0x00, {0x01, 0x02});
    writer.Close();
  }

  // Replaces the index alone, so a test can pair false records with the data file from the
  // constructor.
  void WriteIndex(const std::vector<TempIndexRecord>& records) {
    Bytes index;
    for (const auto& record : records) {
      const auto bytes = EncodeTempIndexRecord(record);
      index.insert(index.end(), bytes.begin(), bytes.end());
    }
    WriteBytes(paths_.index, index);
  }

  // Must stay declared before paths_, because members are built in this order and paths_ is made
  // from its path.
  ScratchDir scratch_;
  TempFilePaths paths_;
};

TEST_F(ReceivedView, ReadsTextAndPictureRecords) {
  const auto text = ReadReceivedVariable(paths_, 0);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->lines, (std::vector<std::string>{" HI", " X"}));
  EXPECT_EQ(text->Status(), "Viewing main\\abc (12 bytes)");

  const auto picture = ReadReceivedVariable(paths_, 1);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Status(), "Viewing main\\pic (11 bytes)");
  EXPECT_EQ(Rows(picture->picture), (std::vector<std::string>{"#........#", "##########"}));

  // A record of another type gives an empty result here; a single file holding such a variable
  // throws instead.
  EXPECT_FALSE(ReadReceivedVariable(paths_, 2));
}

TEST_F(ReceivedView, DamagedRecordsEndInTheFileErrors) {
  EXPECT_THROW(ReadReceivedVariable(paths_, 3), EInOutError);  // no such row
  // The data file is 27 bytes long: the first record starts behind it, the second before it, the
  // third asks for far more than it holds, and the last would end at 31.
  const std::vector<TempIndexRecord> damaged{
      {"beyond", 1000, 1012, 12, 0x0B},
      {"negative", -4, 8, 12, 0x10},
      {"too long", 0, 12, 0x7FFFFFFF, 0x0B},
      {"picture past the end", 20, 31, 11, 0x10},
  };
  WriteIndex(damaged);
  for (std::size_t row = 0; row < damaged.size(); ++row) {
    EXPECT_THROW(ReadReceivedVariable(paths_, row), EInOutError) << damaged[row].name;
  }
  // The index remains, so the failure comes from opening the data file.
  fs::remove(paths_.data);
  EXPECT_THROW(ReadReceivedVariable(paths_, 0), EFOpenError);
}

TEST_F(ReceivedView, ShortSizesReadNothingRatherThanBackwards) {
  // A text record carries five bytes besides its text: the length word, two leading bytes and the
  // tag. Size 12 leaves 7 to decode, but size 3 leaves -2, which must count as no text and so give
  // one empty line.
  WriteIndex({{"tiny", 0, 12, 3, 0x0B}});
  const auto view = ReadReceivedVariable(paths_, 0);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->lines, (std::vector<std::string>{""}));
}

// Adds the two viewers and a host that records message boxes, so the tests can check what is shown
// as well as what is read.
class Viewers : public FileView {
 protected:
  ScriptedHost host_;
  TextViewer text_;
  PictureViewer picture_;
};

TEST_F(Viewers, TextViewsAddBelowWhatIsThere) {
  const fs::path first = Write("abc.92t", ViewedTi92File({{"abc", 0x0B, kTwoLineText}}));
  const fs::path second = Write("def.92t", ViewedTi92File({{"def", 0x0B, {0x00, 0x01, 0x20, 'Z', 0x00, 0xE0}}}));
  EXPECT_EQ(text_.status, "Viewing text");
  EXPECT_TRUE(ExtractData(first, host_, text_, picture_));
  EXPECT_TRUE(ExtractData(second, host_, text_, picture_));
  EXPECT_TRUE(text_.visible);
  EXPECT_FALSE(picture_.visible);
  EXPECT_EQ(text_.lines, (std::vector<std::string>{" HI", " X", " Z"}));
  // The lines add up, but the status names the latest variable alone: 6 bytes of data plus the
  // length word.
  EXPECT_EQ(text_.status, "Viewing def (8 bytes)");
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(Viewers, PicturesPaintOntoTheImageUntilItIsShownAgain) {
  const fs::path wide = Write("wide.92i", ViewedTi92File({{"wide", 0x10, kTenByTwoPicture}}));
  // Height 1, width 3, and 0x20 sets the third pixel, so the dot by itself paints "..#".
  const fs::path dot = Write("dot.92i", ViewedTi92File({{"dot", 0x10, {0x00, 0x01, 0x00, 0x03, 0x20, 0x10}}}));
  EXPECT_TRUE(ExtractData(wide, host_, text_, picture_));
  EXPECT_TRUE(ExtractData(dot, host_, text_, picture_));
  EXPECT_EQ(picture_.status, "Viewing dot (8 bytes)");
  // Sized to 3 x 1; the earlier picture's black pixel at 0 stays.
  EXPECT_EQ(Rows(picture_.image), (std::vector<std::string>{"#.#"}));
  // Hiding marks the image for a fresh start: the next view paints on white, and the pixel left by
  // the wide picture is gone.
  picture_.Hide();
  EXPECT_TRUE(ExtractData(dot, host_, text_, picture_));
  EXPECT_EQ(Rows(picture_.image), (std::vector<std::string>{"..#"}));

  // A companion picture replaces the image, even when the window was hidden.
  picture_.Hide();
  MonoPicture companion(2, 2);
  companion.SetBlack(1, 1);
  picture_.Load(companion, "Viewing /x/abc.bmp");
  EXPECT_TRUE(picture_.visible);
  EXPECT_EQ(picture_.image, companion);
  EXPECT_EQ(picture_.status, "Viewing /x/abc.bmp");
}

TEST_F(Viewers, CompanionTextReplacesTheLines) {
  EXPECT_TRUE(ExtractData(Write("abc.92t", ViewedTi92File({{"abc", 0x0B, kTwoLineText}})), host_, text_, picture_));
  text_.Hide();
  // Load drops the two lines already there, unlike ExtractData, which adds below them.
  text_.Load({"from the file"}, "Viewing /x/abc.txt");
  EXPECT_TRUE(text_.visible);
  EXPECT_EQ(text_.lines, (std::vector<std::string>{"from the file"}));
  EXPECT_EQ(text_.status, "Viewing /x/abc.txt");
}

TEST_F(Viewers, RefusalAndErrorsGoToTheirBoxes) {
  const fs::path group = Write("three.92g", ViewedTi92File({{"a", 0x0B, kTwoLineText},
                                                      {"b", 0x0B, kTwoLineText},
                                                      {"c", 0x0B, kTwoLineText}}));
  // The three calls fail in different ways: too many variables, no viewable variable, and a file
  // that cannot be opened. Each leaves one message, and the checks below rely on their order.
  EXPECT_FALSE(ExtractData(group, host_, text_, picture_));
  EXPECT_FALSE(ExtractData(Write("x.92e", ViewedTi92File({{"x", 0x00, {1}}})), host_, text_, picture_));
  EXPECT_FALSE(ExtractData(fs::path(scratch_.path()) / "gone.92t", host_, text_, picture_));
  ASSERT_EQ(host_.messages.size(), 3u);
  EXPECT_EQ(host_.messages[0].text, "You can only view single-text- or single-imagefiles!");
  EXPECT_EQ(host_.messages[0].icon, MsgIcon::Information);
  EXPECT_EQ(host_.messages[1].text, "No image- or textvariable was found!");
  EXPECT_EQ(host_.messages[1].icon, MsgIcon::Error);
  EXPECT_NE(host_.messages[2].text.find("gone.92t"), std::string::npos);
  for (const auto& message : host_.messages) EXPECT_EQ(message.buttons, MsgButtons::Ok);
  EXPECT_FALSE(text_.visible);
  EXPECT_FALSE(picture_.visible);
}

TEST_F(Viewers, ReceivedItemsShowOnlyTextAndPictures) {
  const TempFilePaths paths = TempFilesIn(scratch_.path());
  {
    // The inner block ends the writer's life before the files are read.
    TempReceiveWriter writer(paths, true);
    Add(writer, "main\\abc", 0x0B, kTwoLineText);
    Add(writer, "main\\x", 0x00, {0x01});
    Add(writer, "main\\pic", 0x10, kTenByTwoPicture);
    writer.Close();
  }
  // No row and a row of another type are both refused silently; the message list is still empty
  // further down.
  EXPECT_FALSE(ViewReceivedItem(paths, std::nullopt, host_, text_, picture_));
  EXPECT_FALSE(ViewReceivedItem(paths, 1, host_, text_, picture_));
  EXPECT_FALSE(text_.visible || picture_.visible);
  EXPECT_TRUE(ViewReceivedItem(paths, 0, host_, text_, picture_));
  EXPECT_TRUE(ViewReceivedItem(paths, 2, host_, text_, picture_));
  EXPECT_EQ(text_.lines, (std::vector<std::string>{" HI", " X"}));
  EXPECT_EQ(picture_.status, "Viewing main\\pic (11 bytes)");
  // Two black pixels in the first row and ten in the second.
  EXPECT_EQ(picture_.image.BlackCount(), 12u);
  EXPECT_TRUE(host_.messages.empty());
  // Rows 0 to 2 exist. A missing row is an error and gets a box, unlike the silent refusals above.
  EXPECT_FALSE(ViewReceivedItem(paths, 7, host_, text_, picture_));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].icon, MsgIcon::Error);
}

}  // namespace
}  // namespace vantora
