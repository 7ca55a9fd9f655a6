// A backup file is checked whole before any of it may replace the calculator's memory.
#include "files/backup_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/classify_fixtures.h"
#include "files/file_errors.h"
#include "support/child_process.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using test::FileBytes;

// Byte i is i * 7 + 3 cut to eight bits, so the bytes run 3, 10, 17 and so on, and no value recurs
// within 256 bytes. Size 0 gives an empty image.
FileBytes Image(std::size_t size) {
  FileBytes image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return image;
}

class BackupFileCheck : public ::testing::Test {
 protected:
  // Each call overwrites the same file, so a test can loop over many images. The name matters: the
  // refusal messages below quote it.
  fs::path Write(const FileBytes& bytes) {
    const fs::path file = fs::path(dir_.path()) / "memory.92b";
    test::WriteBytes(file, bytes);
    return file;
  }
  test::ScratchDir dir_;
};

// Size 0 makes the smallest whole file, 82 header bytes plus 2 of checksum; 2496 is 2500 less the
// four bytes. BackupFile derives the end offset and checksum from the image it gets, so each file
// is consistent.
TEST_F(BackupFileCheck, AWholeFileIsTakenAsItIsAlsoWhenSavedFourBytesShort) {
  // Older programs kept four bytes less of every backup; such a file agrees with itself.
  for (const std::size_t size : {std::size_t{0}, std::size_t{2500}, std::size_t{2496}}) {
    SCOPED_TRACE(size);
    const FileBytes whole = test::BackupFile(Image(size));
    EXPECT_EQ(ReadCheckedBackupFile(Write(whole)), whole);
  }
}

TEST_F(BackupFileCheck, DamagedFilesAreRefusedWithTheirReason) {
  const FileBytes good = test::BackupFile(Image(2500));
  struct Case {
    const char* what;
    std::function<FileBytes()> bytes;
    std::string why;
  };
  // The inner lambda copies at and value, which end with this call, but refers to good, which must
  // outlive the cases.
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    return [&good, at, value] {
      FileBytes bytes = good;
      bytes[at] = value;
      return bytes;
    };
  };
  const auto cut = [&](std::size_t size) {
    return [&good, size] { return FileBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)); };
  };
  // The good file is 82 + 2500 + 2 = 2584 bytes, or 0x0A18, stored low byte first from 0x4C.
  // Writing 0x0B at 0x4D makes that 0x0B18, or 2840. Offset 500 is image byte 418, past the
  // header, so only the checksum can reveal the change.
  const std::vector<Case> cases{
      {"cut to its header", cut(83), "it is too short"},
      {"cut in its data", cut(1000), "it holds 1000 bytes but its header says 2584"},
      {"cut by its checksum", cut(good.size() - 1), "it holds 2583 bytes but its header says 2584"},
      {"a byte too many", [&] {
         FileBytes bytes = good;
         bytes.push_back(0);
         return bytes;
       },
       "it holds 2585 bytes but its header says 2584"},
      {"wrong end offset", changed(0x4D, 0x0B), "it holds 2584 bytes but its header says 2840"},
      {"a changed data byte", changed(500, static_cast<std::uint8_t>(good[500] + 1)),
       "its checksum does not match its data"},
      {"a changed checksum", changed(good.size() - 1, static_cast<std::uint8_t>(good.back() + 1)),
       "its checksum does not match its data"},
      {"data elsewhere", changed(0x3C, 0x62), "its data does not start after the header"},
      {"a variable file's type", changed(0x48, 0x0B), "its header does not name one backup"},
      {"two entries", changed(0x3A, 2), "its header does not name one backup"},
      {"no signature", changed(2, 'X'), "its header does not name one backup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file that is accepted is recorded as a failure and the loop goes on to the next case.
    try {
      ReadCheckedBackupFile(Write(c.bytes()));
      ADD_FAILURE() << "taken";
    } catch (const EFileFormatError& error) {
      EXPECT_EQ(std::string(error.what()), "\"memory.92b\" is a damaged backup file: " + c.why + ". Nothing was sent.");
    }
  }
}

TEST_F(BackupFileCheck, WhatCannotBeABackupIsNotReadAtAll) {
  // Sparse: a file the size of no TI-92 memory is refused by its size, before it is read.
  const fs::path huge = fs::path(dir_.path()) / "huge.92b";
  test::WriteBytes(huge, test::BackupFile(Image(10)));
  // Growing the file to 5 GiB needs the 64-bit operand, since the shift would overflow an int.
  fs::resize_file(huge, std::uintmax_t{5} << 30);
  EXPECT_THROW(
      {
        try {
          ReadCheckedBackupFile(huge);
        } catch (const EFileFormatError& error) {
          EXPECT_EQ(std::string(error.what()),
                    "\"huge.92b\" is a damaged backup file: it is larger than a TI-92's memory could be. Nothing was "
                    "sent.");
          // Rethrown so that the enclosing EXPECT_THROW still sees the exception once its text is
          // checked.
          throw;
        }
      },
      EFileFormatError);
  // This device opens but never ends, so reading it whole would not finish; it must fail with the
  // same error type as a missing file.
  EXPECT_THROW(ReadCheckedBackupFile("/dev/zero"), EFOpenError);
  EXPECT_THROW(ReadCheckedBackupFile(fs::path(dir_.path()) / "none.92b"), EFOpenError);
}

}  // namespace
}  // namespace vantora
