/*
 * Runs Txtto92g on source files made in a scratch folder and checks the single-variable TI-92 file
 * it writes, the temporary files it leaves and what it tells the user. The fixture joins a
 * scripted host, a recording view and a recording progress object, so questions, report lines and
 * message boxes can be inspected afterwards. A conversion maps the source to the calculator's
 * bytes, fills the temporary files, asks for a comment if none was given, and then writes the
 * target. Expected files are laid out by hand, apart from the code under test. Outcomes are told
 * apart by ConvertResult and by where the message appears.
 */
#include "files/text_conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/classify_fixtures.h"
#include "files/temp_receive_files.h"
#include "files/ti92_file_format.h"
#include "files/ti_charset.h"
#include "files/variable_view.h"
#include "link/tti92.h"
#include "protocol/transfer.h"
#include "support/child_process.h"
#include "support/read_file.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::ReadFile;

using test::WriteBytes;

// Bytes are copied unchanged, so a literal with UTF-8 sequences keeps them, whatever the name
// suggests.
Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Text longer than the field is cut silently, and text that fills it has no zero behind it:
// "notebook" takes all 8 bytes of a name field.
void PutPadded(Bytes& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// 0x52 in four bytes gives 52 00 00 00. The count must not exceed 4, because shifting a 32-bit
// value by 32 or more is undefined.
void PutLe(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The variable's data around a converted text: 00 01 20, the text, 00 E0.
Bytes TextData(const Bytes& text) {
  // These three bytes and the two at the end are the fixed 5 that the length tests add: 250 bytes
  // of text make 255 bytes of data.
  Bytes data{0x00, 0x01, 0x20};
  data.insert(data.end(), text.begin(), text.end());
  data.insert(data.end(), {0x00, 0xE0});
  return data;
}

// A single text-variable file laid out by hand, field by field.
Bytes ExpectedFile(const std::string& folder, const std::string& comment, const std::string& name, const Bytes& data) {
  Bytes file = Ascii("**TI92**");
  file.insert(file.end(), {0x01, 0x00});
  PutPadded(file, folder, 8);
  PutPadded(file, comment, 40);
  file.insert(file.end(), {0x01, 0x00});
  // Offset of the variable's block, counted from the start of the file: 8+2+8+40+2+4+8+4+4+2 = 82
  // = 0x52. It points just behind A5 5A, at the four zero bytes.
  PutLe(file, 0x52, 4);
  PutPadded(file, name, 8);
  file.insert(file.end(), {0x0B, 0x00, 0x00, 0x00});
  // This is the total file size. The 8 on top of the data are four zero bytes, the length word and
  // the checksum, so 10 bytes of data give 82 + 18 = 100.
  PutLe(file, static_cast<std::uint32_t>(0x52 + data.size() + 8), 4);
  file.insert(file.end(), {0xA5, 0x5A, 0, 0, 0, 0});
  const Bytes image = [&] {
    Bytes b{static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    return b;
  }();
  // The checksum covers the length word as well as the data and keeps the low 16 bits. For the
  // text "x" the image is 00 06 00 01 20 78 00 E0, which adds up to 0x17F and is stored as 7F 01.
  std::uint32_t sum = 0;
  for (const std::uint8_t byte : image) sum += byte;
  file.insert(file.end(), image.begin(), image.end());
  PutLe(file, sum & 0xFFFF, 2);
  return file;
}

class RecordingProgress : public ConvertProgress {
 public:
  void SetConvertMax(std::int64_t value) override { maximum = value; }
  void SetConvertPosition(std::int64_t value) override { positions.push_back(value); }
  bool ReplaceUnknownCharacters(const std::string& source_name,
                                const std::vector<UnknownCharacter>& unknown) override {
    questions.push_back({source_name, unknown});
    return replace;
  }
  // -1 is no possible source size, so it shows that SetConvertMax has not been called.
  std::int64_t maximum = -1;
  std::vector<std::int64_t> positions;
  struct Question {
    std::string source_name;
    std::vector<UnknownCharacter> unknown;
  };
  std::vector<Question> questions;
  // The answer given to the question about unknown characters. It is "no" unless a test changes it
  // before converting.
  bool replace = false;
};

// Remembers what the temporary files held when the comment was asked for.
class CommentView : public test::RecordingView {
 public:
  explicit CommentView(const TempFilePaths& temp) : temp_(temp) {}
  std::string AskComment(const std::string& headline, const std::string& initial_text) override {
    // The index has to be read during the question itself; once the conversion is over, nothing
    // would show whether the records were there before or after it.
    records_at_question = ReadTempIndex(temp_);
    return test::RecordingView::AskComment(headline, initial_text);
  }
  std::vector<TempIndexRecord> records_at_question;

 private:
  TempFilePaths temp_;
};

class TextConversionTest : public ::testing::Test {
 protected:
  fs::path Source(const std::string& name, const Bytes& content) {
    const fs::path path = dir_ / name;
    WriteBytes(path, content);
    return path;
  }

  // settings_ and dest_ are passed on at each call, so a test can change them between conversions.
  // An empty comment makes the conversion ask for one; the default "note" keeps that question out
  // of the tests that don't care about it.
  ConvertResult Outcome(const fs::path& source, const std::string& comment = "note") {
    return Txtto92g(context_, settings_, progress_, source, dest_, comment);
  }
  bool Convert(const fs::path& source, const std::string& comment = "note") {
    // Refused, Failed and NotSaved all become false here. Tests that need to tell them apart call
    // Outcome instead.
    return Outcome(source, comment) == ConvertResult::Written;
  }

  // Reads the written file back through the layout reader and compares it byte for byte.
  void ExpectFile(const std::string& name, const Bytes& text, const std::string& comment = "note",
                  const std::string& folder = "") {
    // The fields are checked through ReadTi92File first, which tells what is wrong; the comparison
    // with the hand-built file then catches a mistake that reader and writer might share. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    const Bytes bytes = ReadFile(dest_);
    const Bytes data = TextData(text);
    const Ti92FileLayout layout = ReadTi92File(bytes, false);
    ASSERT_EQ(layout.entries.size(), 1u);
    EXPECT_EQ(layout.entries[0].name, name);
    EXPECT_EQ(layout.entries[0].type, kTextType);
    EXPECT_EQ(layout.comment, comment);
    EXPECT_EQ(layout.default_folder, folder);
    // The end offset in the header must match the real size, so nothing may follow the checksum.
    EXPECT_EQ(layout.end_offset, bytes.size());
    ASSERT_EQ(layout.blocks.size(), 1u);
    EXPECT_EQ(layout.blocks[0].bytes, data);
    EXPECT_EQ(layout.blocks[0].stored_checksum, layout.blocks[0].computed_checksum);
    EXPECT_EQ(bytes, ExpectedFile(folder, comment, name, data));
  }

  // Members are initialised in the order they are declared, and the later ones use the earlier:
  // dir_ needs scratch_, dest_ and temp_ need dir_, settings_ and view_ need temp_, and context_
  // needs link_, view_ and host_. Moving one above what it uses would read an object that doesn't
  // exist yet.
  test::ScratchDir scratch_;
  fs::path dir_ = scratch_.path();
  fs::path dest_ = dir_ / "out.92t";
  TempFilePaths temp_ = TempFilesIn(dir_);
  // With store_folders on, the header's folder field stays empty, which is what ExpectFile assumes
  // by default.
  FileSaveSettings settings_{true, temp_};
  test::ScriptedHost host_;
  TTI92 link_{host_};
  CommentView view_{temp_};
  RecordingProgress progress_;
  TransferContext context_{link_, view_, host_};
};

// --- conversion table and data layout ----------------------------------------------------

TEST_F(TextConversionTest, ConvertsEveryByteByTheTable) {
  struct Case {
    const char* what;
    Bytes source;
    Bytes text;
  };
  // A raw 0x1F in the source is a control character and vanishes, while the character ∈ is
  // converted to the byte 0x1F. An x with a combining overline is two code points but gives the
  // single byte 0x9A. In the UTF-16 LE row, 35 D8 A4 DD is the surrogate pair D835 DDA4, that is
  // U+1D5A4, and becomes the one byte 0x95.
  const std::vector<Case> cases{
      {"PC line break", {'A', 'B', 0x0D, 0x0A, 'C'}, {'A', 'B', 0x0D, 0x20, 'C'}},
      {"empty source", {}, {}},
      {"tab vanishes", {'a', 0x09, 'b', 'c'}, {'a', 'b', 'c'}},
      {"control characters dropped", {0x1F, 0x1E, 0x00, 0x01, 0x0B, 'x'}, {'x'}},
      {"UTF-8 characters take their bytes", Ascii("∈θ x̅é"), {0x1F, 0x88, 0x20, 0x9A, 0xE9}},
      {"UTF-8 byte-order mark", Ascii("\xEF\xBB\xBFπ"), {0x8C}},
      {"UTF-16 LE with its mark", {0xFF, 0xFE, 'A', 0, 0xC0, 0x03, 0x0D, 0, 0x0A, 0, 0x35, 0xD8, 0xA4, 0xDD},
       {'A', 0x8C, 0x0D, 0x20, 0x95}},
      {"UTF-16 BE with its mark", {0xFE, 0xFF, 0, 'A', 0x03, 0xC0}, {'A', 0x8C}},
      {"bare carriage returns", {0x0D, 0x0D}, {0x0D, 0x20, 0x0D, 0x20}},
      {"line feed then carriage return is two breaks", {'a', 0x0A, 0x0D, 'b'}, {'a', 0x0D, 0x20, 0x0D, 0x20, 'b'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one target, so from the second case on the conversion also has to replace an
    // existing file.
    ASSERT_TRUE(Convert(Source("abc.txt", c.source)));
    ExpectFile("abc", c.text);
  }
}

// A text written on Linux, Windows or an old Mac is the same text on the calculator.
TEST_F(TextConversionTest, EveryKindOfLineBreakGivesTheSameVariable) {
  // A break becomes 0D 20 because each calculator line starts with a command byte, here a space.
  // The first line's space is the 20 in TextData, and a break at the end of the text still leaves
  // one for the empty line behind it.
  const Bytes text{'o', 'n', 'e', 0x0D, 0x20, 0x0D, 0x20, 't', 'w', 'o', 0x0D, 0x20};
  for (const auto& [what, source] : std::vector<std::pair<std::string, Bytes>>{
           {"LF", {'o', 'n', 'e', 0x0A, 0x0A, 't', 'w', 'o', 0x0A}},
           {"CR LF", {'o', 'n', 'e', 0x0D, 0x0A, 0x0D, 0x0A, 't', 'w', 'o', 0x0D, 0x0A}},
           {"CR", {'o', 'n', 'e', 0x0D, 0x0D, 't', 'w', 'o', 0x0D}},
       }) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(Convert(Source("abc.txt", source)));
    ExpectFile("abc", text);
  }
  // A CR LF pair split across the reader's 64 KiB chunks is still one break (tabs, which
  // are dropped, fill the first chunk).
  Bytes split(64 * 1024 - 1, 0x09);
  split.insert(split.end(), {0x0D, 0x0A, 'y'});
  ASSERT_TRUE(Convert(Source("abc.txt", split)));
  ExpectFile("abc", {0x0D, 0x20, 'y'});
}

TEST_F(TextConversionTest, TheFirstCaseGivesTheExactDataAndLength) {
  ASSERT_TRUE(Convert(Source("abc.txt", {'A', 'B', 0x0D, 0x0A, 'C'})));
  const Bytes bytes = ReadFile(dest_);
  // Length word at 0x56, high byte first, then the data.
  const Bytes block(bytes.begin() + 0x56, bytes.end() - 2);
  EXPECT_EQ(block, (Bytes{0x00, 0x0A, 0x00, 0x01, 0x20, 'A', 'B', 0x0D, 0x20, 'C', 0x00, 0xE0}));
}

TEST_F(TextConversionTest, LengthWordIsBigEndianAcrossTheByteBoundary) {
  struct Case {
    std::size_t text_length;
    std::uint8_t high, low;
  };
  // 250 + 5 = 255 still fits the low byte; 251 + 5 = 256 is the first length that needs the high
  // one.
  for (const Case& c : std::vector<Case>{{250, 0x00, 0xFF}, {251, 0x01, 0x00}}) {
    SCOPED_TRACE(c.text_length);
    const Bytes text(c.text_length, 'q');
    ASSERT_TRUE(Convert(Source("abc.txt", text)));
    const Bytes bytes = ReadFile(dest_);
    // Ends the test before the two reads below could run past the end of a short file.
    ASSERT_GT(bytes.size(), 0x57u);
    EXPECT_EQ(bytes[0x56], c.high);
    EXPECT_EQ(bytes[0x57], c.low);
    ExpectFile("abc", text);
  }
}

TEST_F(TextConversionTest, TemporaryFilesHoldTheVariableAsAReceiveWould) {
  ASSERT_TRUE(Convert(Source("abc.txt", {'h', 'i'})));
  const Bytes data = TextData({'h', 'i'});
  // Four zero bytes, the length word and 7 bytes of data make 13. The record therefore starts at
  // 4, behind the zeros, ends at 13 and has a size of 9, which counts the length word too.
  Bytes expected{0, 0, 0, 0, 0x00, static_cast<std::uint8_t>(data.size())};
  expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(ReadTempData(temp_), expected);
  const auto end = static_cast<std::int32_t>(expected.size());
  EXPECT_EQ(ReadTempIndex(temp_), (std::vector<TempIndexRecord>{{"abc", 4, end, end - 4, 0x0B}}));
}

TEST_F(TextConversionTest, TemporaryFilesOfAnEarlierReceiveAreReplaced) {
  {
    TempReceiveWriter writer(temp_, true);
    writer.WriteData(Bytes{0x00, 0x01, 0x07});
    writer.AddRecord({"main\\a", 0, 3, 3, 0x00});
    writer.AddRecord({"main\\b", 0, 3, 3, 0x00});
    writer.Close();
  }
  ASSERT_TRUE(Convert(Source("abc.txt", {'x'})));
  // Two records were there before, so appending would give three; a count of one shows that the
  // files were started afresh.
  ASSERT_EQ(ReadTempIndex(temp_).size(), 1u);
  ExpectFile("abc", {'x'});
}

// --- variable name -------------------------------------------------------------------------

TEST(TextVariableNameTest, KeepsLettersOfTheFirstEightCharactersBeforeTheFirstDot) {
  // In the last row é is the first of the eight characters and is then filtered out, which leaves
  // "abcdefg"; counting bytes would lose the g. The literal is in two pieces because a hex escape
  // takes in all hex digits that follow, and "abcdef" would be read as part of it.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"test2.txt", "test"},
      {"my_note.txt", "mynote"},
      {"notebook1.txt", "notebook"},  // cut to 8 before the filter
      {"1999.txt", ""},
      {"readme", "readme"},
      {"/some/dir.d/Ab-Cd ef.txt", "AbCdef"},  // path ignored, case kept
      {"a.b.c", "a"},
      {".hidden", ""},
      {"x1y2z3w4v5.txt", "xyzw"},
      {"\xC3\xA9" "abcdefgh.txt", "abcdefg"},  // a two-byte character counts once
  };
  for (const auto& [file, name] : cases) EXPECT_EQ(TextVariableName(file), name) << file;
}

TEST_F(TextConversionTest, EntryIsNamedAfterTheSource) {
  ASSERT_TRUE(Convert(Source("my_note.txt", {'x'})));
  ExpectFile("mynote", {'x'});
}

TEST_F(TextConversionTest, NameWithoutLettersGetsAUsableNameAndSaysSo) {
  ASSERT_TRUE(Convert(Source("1999.txt", {'x'})));
  ExpectFile(kFallbackTextName, {'x'});
  // The conversion still counts as a success, and the remark about the name joins the success line
  // instead of forming a second one.
  EXPECT_EQ(view_.report, (std::vector<std::string>{"1999.txt was successfully converted to out.92t. The name of "
                                                    "1999.txt has no letters A to Z, so the variable is called "
                                                    "\"textfile\"."}));
}

// --- length limit --------------------------------------------------------------------------

// The limit is what can be sent: a DATA packet's 16-bit length holds four bytes and the image.
TEST_F(TextConversionTest, LongestTextThatCanBeSentIsWritten) {
  // 65524 + 5 + 2 + 4 = 65535, the largest value 16 bits can hold, so a limit one higher would no
  // longer fit the packet's length.
  EXPECT_EQ(kMaxConvertedTextLength + 5 + 2 + 4, 0xFFFFu);
  // Line feeds of CR LF pairs do not count.
  Bytes source(kMaxConvertedTextLength - 2, 'a');
  source.insert(source.end(), {0x0D, 0x0A});
  ASSERT_TRUE(Convert(Source("big.txt", source)));
  const Bytes bytes = ReadFile(dest_);
  ASSERT_GT(bytes.size(), 0x57u);
  // The shift binds tighter than the "or", so this puts the length word together: 65524 + 5 =
  // 65529, stored as FF F9.
  EXPECT_EQ(bytes[0x56] << 8 | bytes[0x57], static_cast<int>(kMaxConvertedTextLength + 5));
  Bytes text(kMaxConvertedTextLength - 2, 'a');
  text.insert(text.end(), {0x0D, 0x20});
  ExpectFile("big", text);
}

TEST_F(TextConversionTest, TextTooLongToSendIsRefusedAndNothingIsWritten) {
  {
    TempReceiveWriter writer(temp_, true);
    writer.WriteData(Bytes{0x00, 0x01, 0x07});
    writer.AddRecord({"main\\a", 0, 3, 3, 0x00});
    writer.Close();
  }
  // Kept to show that the length is checked before the temporary files are touched: a refused text
  // must leave the earlier receive's index as it was.
  const Bytes before_index = ReadFile(temp_.index);
  const auto refusal = [](const std::string& name) {
    return "The text of \"" + name +
           "\" is too long: a TI-92 text variable that can be sent holds at most 65524 bytes after conversion. "
           "Nothing was written.";
  };
  // One byte over: the carriage return converts to two. Then a source far too large to read.
  Bytes source(kMaxConvertedTextLength - 1, 'a');
  source.push_back(0x0D);
  const fs::path huge = dir_ / "huge.txt";
  { std::ofstream(huge) << "x"; }
  fs::resize_file(huge, kLargestTextSource + 1);  // sparse: nothing of it is written to disk
  for (const fs::path& file : {Source("big.txt", source), huge}) {
    SCOPED_TRACE(file.filename().string());
    // The view lives through both passes, so the lines of the first refusal have to go before the
    // second is counted.
    view_.report.clear();
    EXPECT_EQ(Outcome(file), ConvertResult::Failed);
    EXPECT_FALSE(fs::exists(dest_));
    EXPECT_EQ(ReadFile(temp_.index), before_index);
    ASSERT_EQ(view_.report.size(), 2u);
    EXPECT_EQ(view_.report[0],
              "An error (EFileFormatError) occured while converting " + file.filename().string() + " to out.92t.");
    EXPECT_EQ(view_.report[1], refusal(file.filename().string()));
  }
  EXPECT_TRUE(view_.comment_questions.empty());
  EXPECT_TRUE(host_.messages.empty());
}

// A FIFO would keep the conversion waiting for a writer that never comes.
TEST_F(TextConversionTest, SourcesThatAreNoRegularFileAreRefusedAtOnce) {
  const fs::path fifo = dir_ / "pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // /dev/zero covers the other way to hang: it can be read at once, but its end never comes.
  for (const fs::path& source : {fifo, fs::path("/dev/zero")}) {
    SCOPED_TRACE(source.string());
    view_.report.clear();
    EXPECT_FALSE(Convert(source));
    ASSERT_EQ(view_.report.size(), 2u);
    EXPECT_EQ(view_.report[1], "Cannot open file \"" + source.string() + "\": it is not a regular file");
  }
  EXPECT_FALSE(fs::exists(dest_));
}

// --- report, wizard, comment, folder ---------------------------------------------------------

TEST_F(TextConversionTest, SuccessIsReported) {
  ASSERT_EQ(Outcome(Source("abc.txt", {'x'})), ConvertResult::Written);
  EXPECT_EQ(view_.report, (std::vector<std::string>{"abc.txt was successfully converted to out.92t."}));
  // The report is the wizard's running text, while host_.messages collects message boxes. Success
  // must not raise a box.
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(view_.comment_questions.empty());
}

TEST_F(TextConversionTest, EmptyCommentIsAskedAfterTheTemporaryFilesAreWritten) {
  // The answer has to be queued beforehand, since the question is put and answered inside the call
  // to Convert.
  view_.comment_answers.push_back("From the dialog");
  ASSERT_TRUE(Convert(Source("abc.txt", {'x'}), ""));
  ASSERT_EQ(view_.comment_questions.size(), 1u);
  EXPECT_EQ(view_.comment_questions[0].headline, "Enter a comment for \"out.92t\":");
  EXPECT_TRUE(view_.comment_questions[0].initial_text.starts_with("File dated "));
  // One record at the moment of the question means that the index was already complete and
  // readable on disk.
  ASSERT_EQ(view_.records_at_question.size(), 1u);
  EXPECT_EQ(view_.records_at_question[0].name, "abc");
  ExpectFile("abc", {'x'}, "From the dialog");
}

TEST_F(TextConversionTest, CancelledCommentWritesTheFileWithoutComment) {
  ASSERT_TRUE(Convert(Source("abc.txt", {'x'}), ""));  // no answer scripted: cancelled
  // Cancelling the question doesn't cancel the conversion; the comment field is simply left as 40
  // zero bytes.
  EXPECT_EQ(view_.comment_questions.size(), 1u);
  ExpectFile("abc", {'x'}, "");
}

TEST_F(TextConversionTest, HeaderFolderFollowsStoreFolders) {
  // Without stored folders the header names "main"; with them the field is empty. Both runs use
  // the same source and target, so only the setting can make the difference.
  settings_.store_folders = false;
  ASSERT_TRUE(Convert(Source("abc.txt", {'x'})));
  ExpectFile("abc", {'x'}, "note", "main");
  settings_.store_folders = true;
  ASSERT_TRUE(Convert(Source("abc.txt", {'x'})));
  ExpectFile("abc", {'x'}, "note", "");
}

TEST_F(TextConversionTest, ProgressFollowsTheSourceEveryThousandBytes) {
  ASSERT_TRUE(Convert(Source("abc.txt", Bytes(2500, 'z'))));
  EXPECT_EQ(progress_.maximum, 2500);
  // Steps come at the start, after the first byte and then every 1000 bytes, at 1001 and 2001. The
  // last call gives the full size even though it isn't on a step, so the bar ends at its maximum.
  EXPECT_EQ(progress_.positions, (std::vector<std::int64_t>{0, 1, 1001, 2001, 2500}));
}

// --- failures ----------------------------------------------------------------------------------

TEST_F(TextConversionTest, ConversionErrorsGoToTheReportWithoutMessageBox) {
  struct Case {
    const char* what;
    fs::path source;
    TempFilePaths temp;
    std::string line;
  };
  const fs::path source = Source("abc.txt", {'x'});
  // The first two cases fail at the source. The third has a good source and fails only when the
  // temporary files are created, which still comes before the target is written.
  const std::vector<Case> cases{
      {"missing source", dir_ / "missing.txt", temp_,
       "An error (EFOpenError) occured while converting missing.txt to out.92t."},
      {"source is a folder", dir_, temp_,
       "An error (EFOpenError) occured while converting " + fs::path(dir_).filename().string() + " to out.92t."},
      {"temporary files cannot be made", source, TempFilesIn(dir_ / "no" / "such"),
       "An error (EFCreateError) occured while converting abc.txt to out.92t."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view_.report.clear();
    settings_.temp = c.temp;
    EXPECT_EQ(Outcome(c.source), ConvertResult::Failed);
    // The first line names the error class and both files; the second carries the error's own
    // text, which is only required not to be empty here.
    ASSERT_EQ(view_.report.size(), 2u);
    EXPECT_EQ(view_.report[0], c.line);
    EXPECT_FALSE(view_.report[1].empty());
    EXPECT_FALSE(fs::exists(dest_));
  }
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(view_.comment_questions.empty());
}

TEST_F(TextConversionTest, WriterFailureIsShownByTheWriterAndNotReportedAsSuccess) {
  dest_ = dir_ / "no" / "such" / "out.92t";
  // Told apart from a failed conversion: the writer has shown its error, and the wizard moves on.
  EXPECT_EQ(Outcome(Source("abc.txt", {'x'})), ConvertResult::NotSaved);
  // The source converts without trouble and only the target's folder is missing. The error appears
  // in a message box and the report stays empty, so it isn't told twice.
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_TRUE(host_.messages[0].text.starts_with("Some error occured while saving the file!"));
  EXPECT_TRUE(view_.report.empty());
}

// Written over its source, the text would be lost: refused before it is read or a comment asked.
TEST_F(TextConversionTest, TheSourceIsNeverTheTarget) {
  const Bytes text{'a', 0x0D, 0x0A, 'b'};
  // Source and target are one path here. The empty comment matters too: if the check came after
  // the question, the view would have recorded one.
  dest_ = Source("self.txt", text);
  EXPECT_EQ(Outcome(dest_, ""), ConvertResult::Failed);
  EXPECT_EQ(ReadFile(dest_), text);
  EXPECT_EQ(view_.report, (std::vector<std::string>{"Cannot convert self.txt into self.txt: it is the same file, and "
                                                    "writing it would destroy the text. Nothing was written."}));
  EXPECT_TRUE(view_.comment_questions.empty());
  EXPECT_TRUE(host_.messages.empty());
}

}  // namespace
}  // namespace vantora

// --- the calculator's characters ---------------------------------------------------------------

namespace vantora {
namespace {

// Every character of the set, in lines, written the way a PC text file holds them.
std::string EveryCharacterText() {
  std::string text;
  // The counter is an int because an 8-bit one could never exceed 0xFF, and the loop would not
  // end.
  for (int byte = 0x0B; byte <= 0xFF; ++byte) {
    if (byte == 0x0C || byte == 0x0D) continue;  // control codes
    text += TiCharacterUtf8(static_cast<std::uint8_t>(byte));
    // Breaks the text after 0x1F, 0x3F and so on up to 0xFF, which makes eight lines.
    if (byte % 32 == 31) text += '\n';
  }
  // The break after 0xFF and the one in this literal enclose an empty line, so the text also
  // covers an empty line and a last line without a break.
  return text + "\nlast line";
}

TEST_F(TextConversionTest, EveryCharacterOfTheSetComesBackAsTheSameText) {
  const std::string text = EveryCharacterText();
  ASSERT_TRUE(Convert(Source("all.txt", Ascii(text))));
  // No question may come up, since each character in this text was produced from a byte of the
  // set.
  EXPECT_TRUE(progress_.questions.empty());
  const std::optional<VariableView> view = ReadSingleFileVariable(dest_);
  ASSERT_TRUE(view);
  TextViewer viewer;
  viewer.Add(*view);
  // Each line shows its command byte, a space, first.
  std::string back;
  for (std::size_t i = 0; i < viewer.lines.size(); ++i) {
    ASSERT_TRUE(viewer.lines[i].starts_with(" ")) << i;
    // Breaks go between lines only, as in the source, and the command byte is cut off each line.
    // An empty line is shown as a single space and becomes empty again.
    back += (i > 0 ? "\n" : "") + viewer.lines[i].substr(1);
  }
  EXPECT_EQ(back, text);
}

TEST_F(TextConversionTest, CharactersWithoutAByteAreNamedAndRefusedOrReplaced) {
  const fs::path source = Source("euro.txt", Ascii("5 €\nok\n€ and ✗\u202E"));
  const std::vector<UnknownCharacter> unknown{{0x20AC, {1, 3}}, {0x2717, {3}}, {0x202E, {3}}};
  // Refused: nothing written, the report names each character and its lines.
  EXPECT_EQ(Outcome(source), ConvertResult::Refused);
  ASSERT_EQ(progress_.questions.size(), 1u);
  EXPECT_EQ(progress_.questions[0].source_name, "euro.txt");
  EXPECT_EQ(progress_.questions[0].unknown, unknown);
  EXPECT_FALSE(fs::exists(dest_));
  EXPECT_EQ(view_.report, (std::vector<std::string>{
                              "\"euro.txt\" holds characters that the calculator's character set does not have:",
                              "€ (U+20AC) in lines 1, 3", "✗ (U+2717) in line 3",
                              "U+202E in line 3",  // would reorder the line: named by its code only
                              "Nothing was written."}));
  // Replaced: "?" in their place, and the report says so.
  view_.report.clear();
  // One "?" stands for one character, not one byte: the euro sign takes three bytes in UTF-8 but
  // is replaced by a single mark.
  progress_.replace = true;
  EXPECT_EQ(Outcome(source), ConvertResult::Written);
  ExpectFile("euro", {'5', ' ', '?', 0x0D, 0x20, 'o', 'k', 0x0D, 0x20, '?', ' ', 'a', 'n', 'd', ' ', '?', '?'});
  EXPECT_EQ(view_.report,
            (std::vector<std::string>{"euro.txt was successfully converted to out.92t.",
                                      "In euro.txt, \"?\" was written in place of: € (U+20AC) in lines 1, 3; ✗ "
                                      "(U+2717) in line 3; U+202E in line 3."}));
}

TEST(UnknownCharacters, TheQuestionListsThemAndLongListsAreCut) {
  // Lines in the question are separated by a bare carriage return, and two in a row leave a blank
  // line before the actual question.
  EXPECT_EQ(UnknownCharactersQuestion("a.txt", {{0x20AC, {2}}}),
            "\"a.txt\" holds characters that the calculator's character set does not have:\r€ (U+20AC) in line "
            "2\r\rWrite \"?\" in their place? (No: nothing is written.)");
  std::vector<UnknownCharacter> many;
  // 25 characters, each in 12 lines, exceed both limits. 20 characters are listed and the other 5
  // share a closing entry, which makes 21 lines; each list of line numbers stops at 10 and counts
  // the remaining 2.
  for (char32_t c = 0x4E00; c < 0x4E00 + 25; ++c) many.push_back({c, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
  const std::vector<std::string> lines = UnknownCharacterLines(many);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], "一 (U+4E00) in lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 more");
  EXPECT_EQ(lines[20], "and 5 other characters");
}

// A file that is neither UTF-8 nor UTF-16 is read as Latin-1, and the report says so.
TEST_F(TextConversionTest, TextThatIsNotUnicodeIsReadAsLatin1WithAWarning) {
  // In UTF-8, E9 opens a three-byte sequence and FF can never follow it, so the file doesn't pass
  // as UTF-8. Read as Latin-1 the two bytes are é and ÿ, which have the same values in the
  // calculator's set. The warning stands before the success line in the report.
  ASSERT_TRUE(Convert(Source("old.txt", {'c', 'a', 'f', 0xE9, 0xFF})));
  ExpectFile("old", {'c', 'a', 'f', 0xE9, 0xFF});
  EXPECT_EQ(view_.report,
            (std::vector<std::string>{"old.txt is neither UTF-8 nor UTF-16 text with a byte-order mark; it was read "
                                      "as Latin-1.",
                                      "old.txt was successfully converted to out.92t."}));
}

}  // namespace
}  // namespace vantora
