/*
 * Fills the temporary receive files as a receive would, lets SaveAs92g turn them into a calculator
 * file, and compares the result with bytes built by hand or reads it back with ReadTi92File. The
 * fixture shares one set of paths, settings, host and view: the host collects messages and the
 * view collects statuses, labels and progress, so a test that saves repeatedly has to clear what
 * it checks in between. The failure tests make sure that an existing target keeps its contents and
 * that no working file stays behind. The last tests cover the comment prompt and the proposals for
 * the save dialogs, which are derived from the index records, the family or the current folder.
 */
#include "files/save_as_92g.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "files/classify_fixtures.h"
#include "files/file_errors.h"
#include "files/file_info.h"
#include "files/temp_receive_files.h"
#include "files/ti92_file_format.h"
#include "link/tti92.h"
#include "protocol/transfer.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/read_file.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Hand-built expected files: plain byte appenders, nothing of the writer.
struct Builder {
  // The bytes so far. The appenders return the builder itself, so an expected file can be written
  // as one chain in file order.
  Bytes bytes;
  Builder& Raw(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  Builder& Text(const std::string& text, std::size_t width) {
    // Fixed-width text: "main" with width 8 gives four letters and four zeros, and a longer text
    // is cut at the width.
    for (std::size_t i = 0; i < width; ++i) bytes.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    return *this;
  }
  Builder& Le16(std::uint16_t value) { return Raw({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}); }
  Builder& Le32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }
  // Signature, format bytes, folder, comment, count and the first entry's data offset.
  Builder& Header(const std::string& folder, const std::string& comment, std::uint8_t count, std::uint32_t first) {
    // The fields add up to 8 + 2 + 8 + 40 = 58 bytes, so the count stands at 0x3A, the first data
    // offset at 0x3C, and the table goes on at 0x40.
    Text("**TI92**", 8).Raw({0x01, 0x00}).Text(folder, 8).Text(comment, 40).Raw({count, 0x00});
    return Le32(first);
  }
  // An entry without its data offset, followed by the next 4 bytes (next offset or EndOffset).
  Builder& Entry(const std::string& name, std::uint8_t type, std::uint16_t extra, std::uint32_t next) {
    // These are 16 bytes, with the offset at the end belonging to the following entry, because the
    // header already wrote the first one. With n entries and the two marker bytes the data begins
    // at 0x40 + 16 * n + 2, which is 0x52 for one entry.
    Text(name, 8).Raw({type, 0x00}).Le16(extra);
    return Le32(next);
  }
  Builder& Marker() { return Raw({0xA5, 0x5A}); }
};

using test::ReadFile;

using test::WriteText;

struct Variable {
  std::string name;
  std::uint8_t type;
  Bytes data;
  std::uint8_t attribute = 0;
};

class SaveAs92gTest : public ::testing::Test {
 protected:
  // Puts variables into the temporary files as a receive does: image = big-endian length + data.
  void Receive(const std::vector<Variable>& variables) {
    // Several tests call this more than once and then expect just the latest variables in the
    // saved file, so the writer has to begin the temporary files anew.
    TempReceiveWriter writer(temp_, true);
    for (const auto& variable : variables) {
      // The start is taken before the length bytes are written, so the record covers them too. Two
      // data bytes in an empty file give start 0, end 4 and size 4; end and size can be filled in
      // only after the data.
      TempIndexRecord record{variable.name, writer.DataPosition(), 0, 0, variable.type, variable.attribute};
      // The length field has 16 bits, so test data must stay below 65536 bytes or the length would
      // wrap.
      const auto length = static_cast<std::uint16_t>(variable.data.size());
      // High byte first, the opposite of the numbers in the file's own header and table.
      writer.WriteData(static_cast<std::uint8_t>(length >> 8));
      writer.WriteData(static_cast<std::uint8_t>(length));
      writer.WriteData(variable.data);
      record.end = writer.DataPosition();
      record.size = record.end - record.start;
      writer.AddRecord(record);
    }
    writer.Close();
  }

  // As a backup receive leaves it: s bytes plus 4 more in the data file, size = end - start - 4.
  void ReceiveBackup(const std::string& rom_version, const Bytes& image) {
    TempReceiveWriter writer(temp_, true);
    writer.WriteData(image);
    // These four bytes lie outside the recorded size and must not reach the saved file. With an
    // image of five bytes the end is 9 and the size 5.
    writer.WriteData(Bytes{0xEE, 0xEE, 0xEE, 0xEE});
    writer.AddRecord({rom_version, 0, writer.DataPosition(), writer.DataPosition() - 4, kBackupType});
    writer.Close();
  }

  bool Save(const fs::path& target, bool raw = false, const std::string& comment = "", bool report = true) {
    return SaveAs92g(context_, settings_, target, raw, comment, report);
  }

  // Saves and checks what every written file must satisfy, then returns its bytes.
  Bytes SaveAndCheck(bool raw = false, const std::string& comment = "") {
    const fs::path target = Target();
    EXPECT_TRUE(Save(target, raw, comment));
    // The text after the check is evaluated only on failure, when the list has a first message;
    // otherwise front() would be called on an empty list.
    EXPECT_TRUE(host_.messages.empty()) << host_.messages.front().text;
    Bytes bytes = ReadFile(target);
    // The reader has to be told the same raw flag as the writer: a raw block lacks the four zero
    // bytes and the length in front of its data.
    const Ti92FileLayout layout = ReadTi92File(bytes, raw);
    // The end recorded in the table must be the real file size, which rules out both a short write
    // and stray bytes at the end.
    EXPECT_EQ(layout.end_offset, bytes.size());
    EXPECT_TRUE(layout.marker_ok);
    for (const auto& block : layout.blocks) EXPECT_EQ(block.stored_checksum, block.computed_checksum);
    EXPECT_EQ(LeftOvers(), std::vector<std::string>{});
    return bytes;
  }

  fs::path Target(const std::string& name = "out.92g") const { return dir_ / name; }

  // Files in the folder other than the temporary receive files and the target.
  std::vector<std::string> LeftOvers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      // Only the default target name is left out, so a test that saves under another name would
      // find its own file in this list.
      if (name != "~data.~92" && name != "~indx.~92" && name != Target().filename().string()) names.push_back(name);
    }
    return names;
  }

  // Members are built in the order of their declaration, and each one below uses earlier ones: the
  // folder path needs the scratch folder, the settings need the temporary paths, and the context
  // needs the link, view and host. Moving one up would make it read something not yet built.
  test::ScratchDir scratch_;
  fs::path dir_ = scratch_.path();
  TempFilePaths temp_ = TempFilesIn(dir_);
  FileSaveSettings settings_{true, temp_};
  test::ScriptedHost host_;
  TTI92 link_{host_};
  test::RecordingView view_;
  TransferContext context_{link_, view_, host_};
};

// --- byte layout -------------------------------------------------------------------------

struct SingleCase {
  const char* record_name;
  bool store_folders;
  const char* header_folder;
  const char* entry_name;
};

TEST_F(SaveAs92gTest, SingleVariableFileMatchesTheLayout) {
  // With folders off, the single file's header says "main" whatever folder the variable came from,
  // so prgs is lost. With folders on, the name's own folder is used, and a name without one leaves
  // the field empty.
  const std::vector<SingleCase> cases{
      {"main\\abc", true, "main", "abc"},
      {"main\\abc", false, "main", "abc"},  // single files always name a folder
      {"prgs\\abc", true, "prgs", "abc"},
      {"prgs\\abc", false, "main", "abc"},
      {"abc", true, "", "abc"},  // no folder in the name
      {"longfoldr\\abc", true, "longfold", "abc"},  // names cut to 8
      {"ab\\varname12", true, "ab", "varname1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.record_name) + (c.store_folders ? " with folders" : " without folders"));
    settings_.store_folders = c.store_folders;
    Receive({{c.record_name, 0x0B, {0x61, 0x62}}});
    // The block begins at 0x52 and takes 4 zero bytes, 2 length bytes, 2 data bytes and 2 checksum
    // bytes, so it ends at 0x5C. The checksum covers the length as well as the data: 0x00 + 0x02 +
    // 0x61 + 0x62 = 0xC5.
    const Bytes expected = Builder()
                               .Header(c.header_folder, "note", 1, 0x52)
                               .Entry(c.entry_name, 0x0B, 0, 0x52 + 2 + 8)
                               .Marker()
                               .Raw({0, 0, 0, 0, 0x00, 0x02, 0x61, 0x62})
                               .Le16(0x02 + 0x61 + 0x62)
                               .bytes;
    EXPECT_EQ(SaveAndCheck(false, "note"), expected);
  }
}

// Written in a family's signature under each of its extensions, read back by every reader.
TEST_F(SaveAs92gTest, EveryFamilyExtensionRoundTrips) {
  for (const FileFamily family : kFileFamilies) {
    settings_.family = family;
    const FileSignature signature = FamilySignature(family);
    for (const FamilyFileType& file_type : FamilyFileTypes(family)) {
      if (file_type.type == kBackupType) continue;  // a memory image, written raw
      if (file_type.flash) continue;              // parts, not variables
      SCOPED_TRACE(file_type.extension);
      // A file type that names no variable type is the group extension; the others hold one
      // variable of the named type.
      const bool group = !file_type.type;
      if (group) {
        // The attributes 0, 1 and 2 differ on purpose, so that the expected list shows which ones
        // pass unchanged and which one is converted.
        Receive({{"main\\a", 0x0B, {1}, 0}, {"main\\b", 0x12, {2}, 1}, {"prgs\\c", 0x21, {3}, 2}});
      } else {
        Receive({{"main\\v", *file_type.type, {0x61, 0x62}, 3}});
      }
      const fs::path target = Target("out." + file_type.extension);
      ASSERT_TRUE(Save(target));
      const Bytes bytes = ReadFile(target);
      EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
      const Ti92FileLayout layout = ReadTi92File(bytes, false);
      // The family is found from the signature together with the extension, and that has to lead
      // back to the family chosen for saving.
      EXPECT_EQ(FamilyOfFile(layout.family, file_type.extension), family);
      std::vector<std::pair<std::uint8_t, std::uint8_t>> types_and_attributes;
      for (const auto& entry : layout.entries) types_and_attributes.emplace_back(entry.type, entry.attribute);
      using Pairs = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
      // Folder entries carry none; a 2 is written as the archived 3.
      const Pairs expected = group ? Pairs{{0x1F, 0}, {0x0B, 0}, {0x12, 1}, {0x1F, 0}, {0x21, 3}}
                                   : Pairs{{*file_type.type, 3}};
      EXPECT_EQ(types_and_attributes, expected);

      VariableFileType info;
      info.FileName = target;
      ASSERT_TRUE(ReadFileInfo(info));
      EXPECT_EQ(info.Family, family);
      // A single file's kind is the base value plus the variable's type, while a group has one
      // fixed kind whatever it contains.
      EXPECT_EQ(info.Kind, group ? fkGroup : fkSingle + *file_type.type);
      fs::remove(target);
    }
  }
}

TEST_F(SaveAs92gTest, GroupFileWithFolderEntries) {
  // Three variables in two folders make five entries, so the data begins at 0x40 + 5 * 16 + 2 =
  // 0x92. A folder entry carries the number of its variables, 2 and 1 here, and has no block of
  // its own: it repeats the offset of its first variable. The empty variable b still takes eight
  // bytes.
  Receive({{"main\\a", 0x00, {0x07}}, {"main\\b", 0x04, {}}, {"prgs\\c", 0x12, {1, 2, 3}}});
  // Blocks: a 9 bytes at 0x92, b 8 at 0x9B, c 11 at 0xA3; end 0xAE.
  const Bytes expected = Builder()
                             .Header("", "", 5, 0x92)
                             .Entry("main", 0x1F, 2, 0x92)
                             .Entry("a", 0x00, 0, 0x9B)
                             .Entry("b", 0x04, 0, 0xA3)
                             .Entry("prgs", 0x1F, 1, 0xA3)
                             .Entry("c", 0x12, 0, 0xAE)
                             .Marker()
                             .Raw({0, 0, 0, 0, 0x00, 0x01, 0x07}).Le16(0x08)
                             .Raw({0, 0, 0, 0, 0x00, 0x00}).Le16(0x00)
                             .Raw({0, 0, 0, 0, 0x00, 0x03, 1, 2, 3}).Le16(0x09)
                             .bytes;
  EXPECT_EQ(SaveAndCheck(), expected);
}

TEST_F(SaveAs92gTest, GroupFileWithoutFolderEntries) {
  // Without folder entries three are left, and the data moves up to 0x40 + 3 * 16 + 2 = 0x72. The
  // blocks are the same as with folders, but the file no longer tells that c came from prgs.
  settings_.store_folders = false;
  Receive({{"main\\a", 0x00, {0x07}}, {"main\\b", 0x04, {}}, {"prgs\\c", 0x12, {1, 2, 3}}});
  const Bytes expected = Builder()
                             .Header("", "", 3, 0x72)
                             .Entry("a", 0x00, 0, 0x7B)
                             .Entry("b", 0x04, 0, 0x83)
                             .Entry("c", 0x12, 0, 0x8E)
                             .Marker()
                             .Raw({0, 0, 0, 0, 0x00, 0x01, 0x07}).Le16(0x08)
                             .Raw({0, 0, 0, 0, 0x00, 0x00}).Le16(0x00)
                             .Raw({0, 0, 0, 0, 0x00, 0x03, 1, 2, 3}).Le16(0x09)
                             .bytes;
  EXPECT_EQ(SaveAndCheck(), expected);
}

TEST_F(SaveAs92gTest, FolderRunsFollowTheReceiveOrder) {
  // A folder that comes back later opens a new run; a name without a folder joins the run before it.
  Receive({{"main\\a", 0, {1}}, {"prgs\\b", 0, {2}}, {"main\\c", 0, {3}}, {"d", 0, {4}}});
  const Ti92FileLayout layout = ReadTi92File(SaveAndCheck(), false);
  std::vector<std::string> names;
  std::vector<std::uint16_t> extras;
  for (const auto& entry : layout.entries) {
    names.push_back(entry.name);
    extras.push_back(entry.extra);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"main", "a", "prgs", "b", "main", "c", "d"}));
  // The second run of main counts 2, for c and for d, which has no folder in its name. Had the
  // runs been merged by name, the first would count 3.
  EXPECT_EQ(extras, (std::vector<std::uint16_t>{1, 0, 1, 0, 2, 0, 0}));
  // The last entry has no successor to compare with, so the loop stops one short. A folder entry
  // is followed by its first variable and must point to the same block.
  for (std::size_t i = 0; i + 1 < layout.entries.size(); ++i) {
    if (layout.entries[i].type == kFolderType) {
      EXPECT_EQ(layout.entries[i].data_offset, layout.entries[i + 1].data_offset);
    }
  }
}

TEST_F(SaveAs92gTest, BackupFileHasOneRawBlock) {
  const Bytes image{0x10, 0x20, 0x30, 0x40, 0x50};
  for (const bool store_folders : {true, false}) {
    SCOPED_TRACE(store_folders ? "with folders" : "without folders");
    settings_.store_folders = store_folders;
    ReceiveBackup("1.12", image);
    // The image stands in the file as it is, with just a checksum behind it, so the end is 0x52 +
    // 5 + 2 = 0x59. The record's name is a version without a folder, hence the empty folder field
    // when folders are stored.
    const Bytes expected = Builder()
                               .Header(store_folders ? "" : "main", "", 1, 0x52)
                               .Entry("1.12", 0x1D, 0, 0x54 + 5)
                               .Marker()
                               .Raw(image)
                               .Le16(0x10 + 0x20 + 0x30 + 0x40 + 0x50)
                               .bytes;
    const Bytes written = SaveAndCheck(true);
    EXPECT_EQ(written, expected);
    // The size is asserted first because the next line reads block 0.
    ASSERT_EQ(ReadTi92File(written, true).blocks.size(), 1u);
    EXPECT_EQ(ReadTi92File(written, true).blocks[0].bytes, image);
  }
}

TEST_F(SaveAs92gTest, ChecksumIsTheSumModulo65536LowByteFirst) {
  struct Case {
    Bytes data;
    std::uint8_t low, high;
  };
  const std::vector<Case> cases{
      {{0xFE}, 0xFF, 0x00},            // length 00 01, 0x00 + 0x01 + 0xFE = 255
      {{0xFE, 0xFE}, 0xFE, 0x01},      // 0x00 + 0x02 + 0xFE + 0xFE = 510
      {Bytes(300, 0xFF), 0x01, 0x2B},  // 0x01 + 0x2C + 300 * 0xFF = 0x12B01, kept modulo 65536
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.size());
    Receive({{"main\\x", 0x00, c.data}});
    const Bytes written = SaveAndCheck();
    ASSERT_GE(written.size(), 2u);
    // With one variable its block is the last in the file, so the final two bytes are its
    // checksum.
    EXPECT_EQ(written[written.size() - 2], c.low);
    EXPECT_EQ(written[written.size() - 1], c.high);
  }
}

TEST_F(SaveAs92gTest, FirstDataOffsetOf219Entries) {
  // Folder entries are off so that the count is exactly the number of variables; with them on,
  // main would add a 220th entry.
  settings_.store_folders = false;
  std::vector<Variable> variables;
  for (int i = 0; i < 219; ++i) variables.push_back({"main\\v" + std::to_string(i), 0x00, {static_cast<std::uint8_t>(i)}});
  Receive(variables);
  const Bytes written = SaveAndCheck();
  EXPECT_EQ(written[0x3A], 219);
  EXPECT_EQ(written[0x3B], 0);
  // The data begins at 0x40 + 219 * 16 + 2 = 3570, which is 0x0DF2 and is stored as F2 0D 00 00.
  // That no longer fits in one byte, so a lost high byte would show here.
  EXPECT_EQ(Bytes(written.begin() + 0x3C, written.begin() + 0x40), (Bytes{0xF2, 0x0D, 0x00, 0x00}));
  const Ti92FileLayout layout = ReadTi92File(written, false);
  ASSERT_EQ(layout.blocks.size(), 219u);
  for (std::size_t i = 0; i < 219; ++i) {
    // One data byte makes a block of 1 + 8 = 9 bytes, so the offsets go up in steps of 9.
    EXPECT_EQ(layout.entries[i].data_offset, 3570 + 9 * i);
    EXPECT_EQ(layout.blocks[i].bytes, variables[i].data);
  }
}

TEST_F(SaveAs92gTest, CommentFillsAtMost34Bytes) {
  const std::string comment34 = "0123456789012345678901234567890123";
  // One comment fits exactly and the other is six characters too long; both must give the same
  // field, with the last 6 of its 40 bytes left zero.
  for (const std::string& comment : {comment34, comment34 + "456789"}) {
    Receive({{"main\\a", 0x00, {1}}});
    const Bytes written = SaveAndCheck(false, comment);
    EXPECT_EQ(std::string(written.begin() + 0x12, written.begin() + 0x12 + 34), comment34);
    EXPECT_EQ(Bytes(written.begin() + 0x12 + 34, written.begin() + 0x3A), Bytes(6, 0));
    EXPECT_EQ(ReadTi92File(written, false).comment, comment34);
  }
  // Typed on the PC in UTF-8, held in the calculator's characters: 34 of them, not 34 bytes of UTF-8.
  Receive({{"main\\a", 0x00, {1}}});
  // The five characters before the x's take nine bytes in UTF-8. Counting converted characters
  // leaves room for 29 x's, while counting UTF-8 bytes would leave 25. The euro sign comes out as
  // a question mark.
  const Bytes written = SaveAndCheck(false, "θ € é" + std::string(40, 'x'));
  EXPECT_EQ(ReadTi92File(written, false).comment, "\x88 ? \xE9" + std::string(29, 'x'));
}

// --- what the person sees ------------------------------------------------------------------

TEST_F(SaveAs92gTest, ShowsProgressAndReportsTheFile) {
  // The two items have 43 + 2 and 0 + 2 bytes with their length fields, so the progress bars run
  // to 45 + 2 = 47.
  Receive({{"main\\abc", 0x0B, Bytes(43, 0x41)}, {"main\\d", 0x00, {}}});
  ASSERT_TRUE(Save(dir_ / "sub.92g"));
  EXPECT_EQ(view_.statuses,
            (std::vector<std::string>{"Calculating headers", "Writing headers", "Writing datapart",
                                      "Writing data for main\\abc", "Data successfully written",
                                      "Writing data for main\\d", "Data successfully written", "Closing files",
                                      "(none)"}));
  // Transfer mode is entered once and left once, so the window does not stay locked in it.
  EXPECT_EQ(view_.modes, (std::vector<bool>{true, false}));
  EXPECT_EQ(view_.labels[TransferLabel::SaveStatus], "sub.92g saved");
  EXPECT_EQ(view_.labels[TransferLabel::SaveBackupStatus], "sub.92g saved");
  EXPECT_EQ(view_.report, (std::vector<std::string>{"The received variable(s) was saved into \"sub.92g\"."}));
  for (const auto bar : {ProgressBar::Save, ProgressBar::SaveBackup}) {
    EXPECT_EQ(view_.progress_max[bar], 47);
    EXPECT_EQ(view_.progress[bar], 47);
    // Start, bytes 1, 21 and 41 of the 45-byte item, bytes 1 of the 2-byte one, end.
    EXPECT_EQ(view_.progress_updates[bar], 6);
  }
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(SaveAs92gTest, ReportLineOnlyWhenAsked) {
  Receive({{"main\\a", 0x00, {1}}});
  // The report flag governs the report line alone; the status label is still set.
  ASSERT_TRUE(Save(Target(), false, "", false));
  EXPECT_TRUE(view_.report.empty());
  EXPECT_EQ(view_.labels[TransferLabel::SaveStatus], "out.92g saved");
}

// --- failures: the target is never damaged ------------------------------------------------

TEST_F(SaveAs92gTest, RecordPastTheEndOfTheDataIsAnErrorAndLeavesTheTarget) {
  WriteText(Target(), "old contents");
  {
    TempReceiveWriter writer(temp_, true);
    writer.WriteData(Bytes{0x00, 0x02, 0x61, 0x62});
    // The first record is sound and covers all four data bytes, so the save fails on the second
    // one and not at the start.
    writer.AddRecord({"main\\a", 0, 4, 4, 0x00});
    writer.AddRecord({"main\\b", 2, 12, 10, 0x00});  // 10 bytes from 2: past the end
    writer.Close();
  }
  for (const bool report : {true, false}) {
    host_.messages.clear();
    view_.report.clear();
    EXPECT_FALSE(Save(Target(), false, "", report));
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].icon, MsgIcon::Error);
    // The match is on the beginning only, since the message goes on with the path of the file that
    // was read.
    EXPECT_EQ(host_.messages[0].text.rfind("Some error occured while saving the file!\r\rMore info:\r"
                                           "Errorclass: EInOutError\rMessage: \rRead beyond end of file \"",
                                           0),
              0u)
        << host_.messages[0].text;
    EXPECT_EQ(view_.report, report ? std::vector<std::string>{" An error (EInOutError) occured while savingout.92g."}
                                   : std::vector<std::string>{});
    // The same check runs on both passes, so a failed save leaves the target fit for another try.
    EXPECT_EQ(ReadFile(Target()), (Bytes{'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
    EXPECT_EQ(LeftOvers(), std::vector<std::string>{});
  }
  // The status line is cleared and transfer mode is left after a failure too.
  EXPECT_EQ(view_.statuses.back(), "(none)");
  EXPECT_FALSE(view_.InTransferMode());
}

TEST_F(SaveAs92gTest, TargetThatCannotBeCreated) {
  Receive({{"main\\a", 0x00, {1}}});
  const fs::path target = dir_ / "missing" / "x.92g";
  EXPECT_FALSE(Save(target));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_NE(host_.messages[0].text.find("Errorclass: EFCreateError\rMessage: \rCannot create file \"" +
                                        target.string() + "\": No such file or directory"),
            std::string::npos)
      << host_.messages[0].text;
  EXPECT_EQ(view_.report, (std::vector<std::string>{" An error (EFCreateError) occured while savingx.92g."}));
  // The save must not create the missing folder on its own.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

using test::FileSizeLimit;

TEST_F(SaveAs92gTest, FailedWriteKeepsTheOldFileAndItsPermissions) {
  WriteText(Target(), "old contents");
  ASSERT_EQ(chmod(Target().c_str(), 0640), 0);
  // 500 data bytes make a file of 0x52 + 508 = 590 bytes, well over the limit of 200 set below.
  Receive({{"main\\a", 0x00, Bytes(500, 0x33)}});
  bool saved = true;
  {
    // The limit lives in this inner block, so it is lifted before the checks and before the second
    // save, which has to succeed.
    FileSizeLimit limit(200);
    saved = Save(Target());
  }
  EXPECT_FALSE(saved);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_NE(host_.messages[0].text.find("Errorclass: EInOutError\rMessage: \rCannot write file \""),
            std::string::npos)
      << host_.messages[0].text;
  EXPECT_NE(host_.messages[0].text.find("File too large"), std::string::npos) << host_.messages[0].text;
  // "old contents" has 12 bytes, so the old file is still there at its full length.
  EXPECT_EQ(ReadFile(Target()).size(), 12u);
  EXPECT_EQ(LeftOvers(), std::vector<std::string>{});

  // The same save without the limit replaces the file and keeps its mode.
  host_.messages.clear();
  ASSERT_TRUE(Save(Target()));
  EXPECT_EQ(ReadFile(Target()).size(), 0x52u + 508u);
  struct stat info {};
  ASSERT_EQ(stat(Target().c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions to compare.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(SaveAs92gTest, SymbolicLinkTargetStaysALink) {
  Receive({{"main\\a", 0x00, {1}}});
  WriteText(dir_ / "real.92g", "old");
  // The link's text is relative and is resolved from the folder the link is in, which also holds
  // the real file.
  fs::create_symlink("real.92g", Target());
  ASSERT_TRUE(Save(Target()));
  EXPECT_TRUE(fs::is_symlink(Target()));
  // One data byte gives a block of nine bytes behind the 0x52 bytes of header and table. Finding
  // that size in the real file shows that the write went through the link.
  EXPECT_EQ(ReadFile(dir_ / "real.92g").size(), 0x52u + 9u);
}

TEST_F(SaveAs92gTest, NothingReceivedLeavesTheFileAlone) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
  };
  // What counts is whether there is a record. Data bytes without one, as in the last case, are
  // treated like files that are empty or absent.
  const std::vector<Case> cases{
      {"no temporary files", [&] {}},
      {"empty temporary files", [&] { ClearTempFiles(temp_); }},
      {"bytes without a record", [&] {
         TempReceiveWriter writer(temp_, true);
         writer.WriteData(Bytes{0x00, 0x05, 1, 2});
         writer.Close();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Files from the case before must go first, or "no temporary files" would not hold; removing a
    // file that is absent is no error.
    fs::remove(temp_.data);
    fs::remove(temp_.index);
    c.prepare();
    WriteText(Target(), "keep me");
    host_.messages.clear();
    view_.statuses.clear();
    // The result is true although nothing is written: having nothing to save is told to the person
    // but is not a failure. Neither a status nor a report line appears, and the existing target
    // stays.
    EXPECT_TRUE(Save(Target()));
    EXPECT_EQ(ReadFile(Target()), (Bytes{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text, "Nothing was received, so there is nothing to save.");
    EXPECT_EQ(host_.messages[0].icon, MsgIcon::Information);
    EXPECT_EQ(host_.messages[0].buttons, MsgButtons::Ok);
    EXPECT_TRUE(view_.report.empty());
    EXPECT_TRUE(view_.statuses.empty());
    EXPECT_FALSE(view_.InTransferMode());
  }
}

TEST_F(SaveAs92gTest, MoreThan255EntriesAreRefusedBeforeWriting) {
  // 250 variables in 6 folders: 256 entries with folder entries, 250 without.
  std::vector<Variable> variables;
  for (int i = 0; i < 250; ++i) {
    // i / 42 runs from 0 to 5 for the numbers up to 249, which gives the six folders f0 to f5 and
    // so 250 + 6 entries.
    variables.push_back({"f" + std::to_string(i / 42) + "\\v" + std::to_string(i), 0x00, {1}});
  }
  Receive(variables);
  EXPECT_FALSE(Save(Target()));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text,
            "Some error occured while saving the file!\r\rMore info:\rErrorclass: EFileFormatError\rMessage: \r"
            "A TI-92 file holds at most 255 entries; this one would need 256. Save without folder entries "
            "(--no-folders in vantora-cli, \"Store folders\" off in Vantora's settings) or receive fewer variables.");
  EXPECT_EQ(view_.report, (std::vector<std::string>{" An error (EFileFormatError) occured while savingout.92g."}));
  EXPECT_FALSE(fs::exists(Target()));
  // The count is checked before this status is shown, so the refusal comes before the writing
  // starts.
  EXPECT_EQ(std::count(view_.statuses.begin(), view_.statuses.end(), "Writing headers"), 0);
  EXPECT_EQ(LeftOvers(), std::vector<std::string>{});

  settings_.store_folders = false;
  host_.messages.clear();
  // The same received variables now fit, because 250 entries stay within what the one-byte count
  // can hold.
  EXPECT_TRUE(Save(Target()));
  EXPECT_EQ(ReadFile(Target())[0x3A], 250);

  // Too many variables even without folder entries: only fewer of them help.
  for (int i = 250; i < 256; ++i) variables.push_back({"f6\\v" + std::to_string(i), 0x00, {1}});
  // There are now 256 variables and folder entries are already off, so the advice to switch them
  // off would be of no use and a different sentence is expected.
  Receive(variables);
  host_.messages.clear();
  EXPECT_FALSE(Save(Target()));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_NE(host_.messages[0].text.find("this one would need 256. Receive at most 255 variables into one file."),
            std::string::npos)
      << host_.messages[0].text;
  // The file from the successful save above is still in place after the refusal.
  EXPECT_EQ(ReadFile(Target())[0x3A], 250);
}

TEST_F(SaveAs92gTest, ANamedPipeInTheFilesPlaceIsRefusedAndKept) {
  Receive({{"main\\a", 0x00, {1}}});
  // Opening a pipe for writing would normally wait for a reader, so the target's type has to be
  // found out before it is opened, or this test would hang.
  ASSERT_EQ(mkfifo(Target().c_str(), 0600), 0);
  EXPECT_FALSE(Save(Target()));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_NE(host_.messages[0].text.find("Errorclass: EFCreateError\rMessage: \rCannot create file \"" +
                                        Target().string() + "\": it is a named pipe (FIFO), not a regular file"),
            std::string::npos)
      << host_.messages[0].text;
  EXPECT_TRUE(fs::is_fifo(Target()));
  EXPECT_EQ(LeftOvers(), std::vector<std::string>{});
}

// --- comment prompt and save dialogs ------------------------------------------------------

TEST(AskComment, HeadlineNamesTheFileAndOffersItsDate) {
  const char* old_tz = std::getenv("TZ");
  // The value is copied before setenv runs, because the pointer from getenv may no longer be good
  // after the environment changes.
  const std::string saved_tz = old_tz ? old_tz : "";
  setenv("TZ", "UTC", 1);
  // The C library has to take up the new zone before a time is formatted; otherwise the expected
  // texts would depend on the machine's own zone.
  tzset();
  test::RecordingView view;
  view.comment_answers = {"my programs"};
  EXPECT_EQ(AskComment(view, "/home/u/calc/prgs.92g", 1710428966), "my programs");
  // A time of 0 is shown as an ordinary time and not taken as missing. The view has one prepared
  // answer, used up by the first question, so this one ends with an empty comment.
  EXPECT_EQ(AskComment(view, "abc.92t", 0), "");  // not confirmed
  // The zone is put back before the first ASSERT, so a failed check cannot leave later tests in
  // UTC. If TZ was unset it is removed again, since an empty value is not the same as none.
  if (old_tz) setenv("TZ", saved_tz.c_str(), 1); else unsetenv("TZ");
  tzset();
  ASSERT_EQ(view.comment_questions.size(), 2u);
  EXPECT_EQ(view.comment_questions[0].headline, "Enter a comment for \"prgs.92g\":");
  // The C locale's short date and long time (the program's windows use the user's locale).
  EXPECT_EQ(view.comment_questions[0].initial_text, "File dated 03/14/24 15:09:26.");
  EXPECT_EQ(view.comment_questions[1].headline, "Enter a comment for \"abc.92t\":");
  EXPECT_EQ(view.comment_questions[1].initial_text, "File dated 01/01/70 00:00:00.");
}

class SaveDialogTest : public SaveAs92gTest {
 protected:
  // Writes index records without any data, which is enough for the dialogs: their proposals depend
  // on the number of records and on the name and type of a single one.
  void Index(const std::vector<TempIndexRecord>& records) {
    TempReceiveWriter writer(temp_, true);
    for (const auto& record : records) writer.AddRecord(record);
    writer.Close();
  }
};

TEST_F(SaveDialogTest, ReceivedVariablesProposeTheirName) {
  struct Case {
    std::vector<TempIndexRecord> records;
    SaveDialogSetup expected;
  };
  const std::string group = "TI92 groupfiles|*.92g";
  // A single variable offers its own file type first and the group type second, under its name
  // without the folder. A backup record gets the group type alone. Several variables, or none,
  // propose no name, as there is no single one to take it from.
  const std::vector<Case> cases{
      {{{"main\\abc", 0, 0, 0, 0x0B}},
       {"Save variable(s) as..", "92t", "TI92 text files|*.92t|" + group, "abc.92t", ""}},
      {{{"prgs\\prog1", 0, 0, 0, 0x12}},
       {"Save variable(s) as..", "92p", "TI92 program files|*.92p|" + group, "prog1.92p", ""}},
      {{{"1.12", 0, 0, 0, 0x1D}}, {"Save variable(s) as..", "92g", group, "1.12.92g", ""}},
      {{{"main\\a", 0, 0, 0, 0x0B}, {"main\\b", 0, 0, 0, 0x0B}}, {"Save variable(s) as..", "92g", group, "", ""}},
      {{}, {"Save variable(s) as..", "92g", group, "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.file_name);
    Index(c.records);
    EXPECT_EQ(ReceivedSaveDialogSetup(temp_, link_.TypeNames), c.expected);
  }
  fs::remove(temp_.index);
  // The last case has no records, so a missing index file must give the same proposal as an empty
  // one.
  EXPECT_EQ(ReceivedSaveDialogSetup(temp_, link_.TypeNames), cases.back().expected);
}

TEST_F(SaveDialogTest, ReceivedVariablesProposeTheirFamilysExtension) {
  struct Case {
    FileFamily family;
    std::vector<TempIndexRecord> records;
    SaveDialogSetup expected;
  };
  // The extension and filter texts follow the family, where the test above passes none and gets
  // those of the TI-92. Type 0x18 has no file type of its own here, so the variable clock falls
  // back to the group extension but, being a single one, still keeps its name.
  const std::vector<Case> cases{
      {FileFamily::Ti89,
       {{"main\\abc", 0, 0, 0, 0x0B}},
       {"Save variable(s) as..", "89t", "TI89 text files|*.89t|TI89 groupfiles|*.89g", "abc.89t", ""}},
      {FileFamily::Ti92Plus,
       {{"main\\game", 0, 0, 0, 0x21, 3}},
       {"Save variable(s) as..", "9xz", "TI92Plus assembly program files|*.9xz|TI92Plus groupfiles|*.9xg", "game.9xz",
        ""}},
      {FileFamily::Voyage200,
       {{"main\\clock", 0, 0, 0, 0x18}},
       {"Save variable(s) as..", "v2g", "V200 groupfiles|*.v2g", "clock.v2g", ""}},
      {FileFamily::Voyage200,
       {{"main\\a", 0, 0, 0, 0x0B}, {"main\\b", 0, 0, 0, 0x0B}},
       {"Save variable(s) as..", "v2g", "V200 groupfiles|*.v2g", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.filter);
    Index(c.records);
    EXPECT_EQ(ReceivedSaveDialogSetup(temp_, link_.TypeNames, c.family), c.expected);
  }
}

TEST(SaveDialog, BackupJobOpensInTheCurrentFolder) {
  // The proposed name is the pattern *.92b and not a finished file name, and the last field
  // carries the folder to open, which the dialogs for received variables leave empty.
  EXPECT_EQ(BackupSaveDialogSetup("/home/u/calc"),
            (SaveDialogSetup{"Save backup as..", "92b", "TI92-Backupfiles|*.92b", "*.92b", "/home/u/calc"}));
}

}  // namespace
}  // namespace vantora
