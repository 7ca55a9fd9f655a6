/*
 * Checks the pair of temporary files that a receive fills: one holds raw data bytes, the other
 * 36-byte index records that point into them. The record tests work on byte arrays alone, while
 * the fixture tests drive TempReceiveWriter in a scratch folder and read the results back with
 * ReadTempData and ReadTempIndex. The writer's second argument decides whether it starts both
 * files afresh or appends, and its DataPosition supplies offsets for the records. The last test
 * fixes error classes and texts for unusable paths.
 */
#include "files/temp_receive_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/classify_fixtures.h"
#include "files/file_errors.h"
#include "support/child_process.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::WriteBytes;

TEST(TempIndexRecord, EncodesTheLittleEndianLayout) {
  // The numbers are signed, so -2 must come out as FE FF FF FF. The length byte and 19 name bytes
  // fill offsets 0 to 19, which puts the first number at 20.
  const TempIndexRecord record{"main\\abc", 0x01020304, -2, 0x7FFFFFFF, 0x0B, 3};
  const Bytes expected{8,    'm',  'a',  'i',  'n',  '\\', 'a',  'b',  'c',  0,    0,    0,
                       0,    0,    0,    0,    0,    0,    0,    0,    0x04, 0x03, 0x02, 0x01,
                       0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x0B, 3,    0,    0};
  const auto encoded = EncodeTempIndexRecord(record);
  EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), expected);
  EXPECT_EQ(DecodeTempIndexRecord(encoded), record);
}

TEST(TempIndexRecord, NamesHoldAWholeFolderAndVariableName) {
  const std::string whole = "folder12\\varname8";  // 8 + 1 + 8
  const auto full = EncodeTempIndexRecord({whole, 1, 2, 3, 4});
  EXPECT_EQ(full[0], 17);
  EXPECT_EQ(DecodeTempIndexRecord(full), (TempIndexRecord{whole, 1, 2, 3, 4}));

  // An 18th character is dropped without an error, so both encodings are identical.
  const auto cut = EncodeTempIndexRecord({whole + "x", 1, 2, 3, 4});
  EXPECT_EQ(cut, full);

  // Another writer may leave garbage in the spare bytes and an oversized length.
  auto garbage = full;
  // The length 200 has to be capped at 17 when decoding, or the spare bytes 18 and 19 and the
  // numbers behind them would end up in the name.
  garbage[0] = 200;
  garbage[18] = garbage[19] = 0x99;
  garbage[34] = garbage[35] = 0x77;
  EXPECT_EQ(DecodeTempIndexRecord(garbage), (TempIndexRecord{whole, 1, 2, 3, 4}));
}

class TempFilesTest : public ::testing::Test {
 protected:
  test::ScratchDir scratch_;
  TempFilePaths paths_ = TempFilesIn(scratch_.path());
};

TEST_F(TempFilesTest, NamesInTheFolder) {
  EXPECT_EQ(paths_.data, fs::path(scratch_.path()) / "~data.~92");
  EXPECT_EQ(paths_.index, fs::path(scratch_.path()) / "~indx.~92");
}

TEST_F(TempFilesTest, CreateEmptiesAndAppendContinues) {
  WriteBytes(paths_.data, Bytes(10, 0xAA));
  // 36 bytes are exactly one record, so a leftover that wasn't emptied would be read as an extra
  // entry.
  WriteBytes(paths_.index, Bytes(36, 0xAA));
  {
    TempReceiveWriter writer(paths_, true);
    EXPECT_EQ(writer.DataPosition(), 0);
    writer.WriteData(Bytes{0x00, 0x01});
    writer.WriteData(std::uint8_t{0x42});
    EXPECT_EQ(writer.DataPosition(), 3);
    writer.AddRecord({"main\\a", 0, 3, 3, 0x00});
    writer.Close();
  }
  {
    TempReceiveWriter writer(paths_, false);
    // Positions count from the start of the file, not from the opening of this writer: the second
    // block runs from 3 to 5 and has length 2.
    EXPECT_EQ(writer.DataPosition(), 3);
    writer.WriteData(Bytes{0x00, 0x00});
    writer.AddRecord({"main\\b", 3, writer.DataPosition(), 2, 0x04});
    writer.Close();
    writer.Close();  // closing twice is harmless
  }
  EXPECT_EQ(ReadTempData(paths_), (Bytes{0x00, 0x01, 0x42, 0x00, 0x00}));
  EXPECT_EQ(ReadTempIndex(paths_),
            (std::vector<TempIndexRecord>{{"main\\a", 0, 3, 3, 0x00}, {"main\\b", 3, 5, 2, 0x04}}));
}

TEST_F(TempFilesTest, AppendMakesMissingFiles) {
  {
    TempReceiveWriter writer(paths_, false);
    writer.WriteData(std::uint8_t{7});
    writer.Close();
  }
  EXPECT_EQ(ReadTempData(paths_), Bytes{7});
  EXPECT_TRUE(fs::exists(paths_.index));
}

TEST_F(TempFilesTest, BrokenOffReceiveKeepsWhatArrived) {
  try {
    // The exception destroys the writer without a call to Close, and the bytes must still reach
    // the disk. The last three have no record, so they stay in the data file but no index entry
    // leads to them.
    TempReceiveWriter writer(paths_, true);
    writer.WriteData(Bytes{0x00, 0x02, 0x61, 0x62});
    writer.AddRecord({"main\\a", 0, 4, 4, 0x00});
    writer.WriteData(Bytes{0x00, 0x09, 0x01});
    throw std::runtime_error("timeout");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ReadTempData(paths_), (Bytes{0x00, 0x02, 0x61, 0x62, 0x00, 0x09, 0x01}));
  EXPECT_EQ(ReadTempIndex(paths_), (std::vector<TempIndexRecord>{{"main\\a", 0, 4, 4, 0x00}}));
}

TEST_F(TempFilesTest, ReadingToleratesMissingFilesAndPartialRecords) {
  EXPECT_TRUE(ReadTempIndex(paths_).empty());
  EXPECT_TRUE(ReadTempData(paths_).empty());

  const auto record = EncodeTempIndexRecord({"main\\x", 1, 2, 3, 4});
  Bytes index(record.begin(), record.end());
  // 36 + 20 = 56 bytes hold one whole record; the 20 left over are skipped, not treated as an
  // error.
  index.insert(index.end(), record.begin(), record.begin() + 20);  // cut off during a write
  WriteBytes(paths_.index, index);
  EXPECT_EQ(ReadTempIndex(paths_), (std::vector<TempIndexRecord>{{"main\\x", 1, 2, 3, 4}}));
}

TEST_F(TempFilesTest, ClearLeavesTwoEmptyFiles) {
  WriteBytes(paths_.data, Bytes(5, 1));
  // Only the data file exists at this point, so the call has to create the index as well as empty
  // the data.
  ClearTempFiles(paths_);
  EXPECT_TRUE(fs::exists(paths_.data));
  EXPECT_TRUE(fs::exists(paths_.index));
  EXPECT_EQ(fs::file_size(paths_.data), 0u);
  EXPECT_EQ(fs::file_size(paths_.index), 0u);
}

TEST_F(TempFilesTest, ErrorsNameTheFileAndTheReason) {
  const TempFilePaths nowhere = TempFilesIn(fs::path(scratch_.path()) / "gone");
  try {
    TempReceiveWriter writer(nowhere, true);
    FAIL() << "writer opened in a missing folder";
  } catch (const EFCreateError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot create file \"" + nowhere.data.string() + "\": No such file or directory");
    EXPECT_STREQ(error.ClassName(), "EFCreateError");
  }
  EXPECT_THROW(ClearTempFiles(nowhere), EFCreateError);

  // A plain file where the folder should be.
  WriteBytes(fs::path(scratch_.path()) / "plain", Bytes{1});
  const TempFilePaths under_file = TempFilesIn(fs::path(scratch_.path()) / "plain");
  // A file that is merely missing reads as empty, but a path that runs through a plain file must
  // raise an error.
  try {
    ReadTempIndex(under_file);
    FAIL() << "read an index below a plain file";
  } catch (const EFOpenError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"" + under_file.index.string() + "\": Not a directory");
  }

  // A folder where the data file should be.
  fs::create_directory(paths_.data);
  // On Linux a folder can be opened for reading and only the read fails, hence "Cannot read"
  // instead of "Cannot open".
  try {
    ReadTempData(paths_);
    FAIL() << "read a folder as data";
  } catch (const EInOutError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot read file \"" + paths_.data.string() + "\": Is a directory");
  }
}

}  // namespace
}  // namespace vantora
