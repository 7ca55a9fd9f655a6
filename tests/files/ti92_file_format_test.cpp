/*
 * Checks the reader of TI-92 family files against byte images built by hand, so that the expected
 * offsets and checksums are worked out here. Two builders supply a well-formed group file and a
 * raw backup. The tests read these whole, then patch single bytes, cut them short or damage them
 * at random, and compare the resulting layout or error. The patches use fixed offsets into the
 * images, so a change to a builder also moves the numbers in the tests.
 */
#include "files/ti92_file_format.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "files/classify_fixtures.h"
#include "files/file_errors.h"

namespace vantora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes exactly width bytes: shorter text is padded with zeros and longer text is cut, so the
// fields behind it keep their offsets. Text that fills the field, like the eight-character
// signature, gets no closing zero.
void PutText(Bytes& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

using test::PutLe32;

// main\a (one byte 7), main\b (empty), prgs\c (1 2 3) as a group file with folder entries.
Bytes GroupFile() {
  // Offsets that the tests patch: comment at 0x12, entry count at 0x3A, entry table at 0x3C. Five
  // entries of 16 bytes end at 0x8C, where the end offset stands, followed by the marker at 0x90
  // and the first block at 0x92.
  Bytes file;
  PutText(file, "**TI92**", 8);
  file.insert(file.end(), {0x01, 0x00});
  PutText(file, "", 8);
  PutText(file, "three of them", 40);
  file.insert(file.end(), {5, 0});
  // A folder entry has no block of its own: it repeats the offset of the variable after it and
  // carries the number of its variables as the last value.
  const std::vector<std::tuple<std::uint32_t, std::string, std::uint8_t, std::uint8_t>> entries{
      {0x92, "main", 0x1F, 2}, {0x92, "a", 0x00, 0}, {0x9B, "b", 0x04, 0}, {0xA3, "prgs", 0x1F, 1}, {0xA3, "c", 0x12, 0}};
  for (const auto& [offset, name, type, extra] : entries) {
    PutLe32(file, offset);
    PutText(file, name, 8);
    // Within an entry, byte 12 is the type, byte 13 the attribute, zero here, and byte 14 the
    // folder's count.
    file.insert(file.end(), {type, 0x00, extra, 0x00});
  }
  PutLe32(file, 0xAE);
  file.insert(file.end(), {0xA5, 0x5A});
  // A block is four zero bytes, the length with its high byte first, the data, and a checksum with
  // its low byte first. The checksum adds up the length bytes and the data: 0 + 1 + 7 = 8. The
  // block takes 9 bytes, so the next one starts at 0x92 + 9 = 0x9B.
  file.insert(file.end(), {0, 0, 0, 0, 0x00, 0x01, 0x07, 0x08, 0x00});
  file.insert(file.end(), {0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00});
  file.insert(file.end(), {0, 0, 0, 0, 0x00, 0x03, 1, 2, 3, 0x09, 0x00});
  return file;
}

// A backup "1.12" of the five bytes 10 20 30 40 50.
Bytes BackupFile() {
  // With a single entry the end offset stands at 0x4C, the marker at 0x50 and the data at 0x52. A
  // raw block has no leading zeros and no length word, so its size follows from the end offset:
  // 0x59 - 0x52 - 2 checksum bytes = 5.
  Bytes file;
  PutText(file, "**TI92**", 8);
  file.insert(file.end(), {0x01, 0x00});
  PutText(file, "main", 8);
  PutText(file, "", 40);
  file.insert(file.end(), {1, 0});
  PutLe32(file, 0x52);
  PutText(file, "1.12", 8);
  file.insert(file.end(), {0x1D, 0x00, 0x00, 0x00});
  PutLe32(file, 0x59);
  // The raw checksum adds up the data alone: 0x10 + 0x20 + 0x30 + 0x40 + 0x50 = 0xF0.
  file.insert(file.end(), {0xA5, 0x5A, 0x10, 0x20, 0x30, 0x40, 0x50, 0xF0, 0x00});
  return file;
}

TEST(ReadTi92File, ReadsGroupFile) {
  const Bytes file = GroupFile();
  ASSERT_EQ(file.size(), 0xAEu);
  const Ti92FileLayout layout = ReadTi92File(file, false);
  EXPECT_EQ(layout.default_folder, "");
  EXPECT_EQ(layout.comment, "three of them");
  EXPECT_EQ(layout.entry_count, 5);
  EXPECT_EQ(layout.entries,
            (std::vector<Ti92FileEntry>{{0x92, "main", 0x1F, 0, 2},
                                        {0x92, "a", 0x00, 0, 0},
                                        {0x9B, "b", 0x04, 0, 0},
                                        {0xA3, "prgs", 0x1F, 0, 1},
                                        {0xA3, "c", 0x12, 0, 0}}));
  EXPECT_EQ(layout.end_offset, 0xAEu);
  EXPECT_TRUE(layout.marker_ok);
  // Five entries give three blocks, because the two folder entries have none.
  ASSERT_EQ(layout.blocks.size(), 3u);
  const std::vector<Bytes> data{{0x07}, {}, {1, 2, 3}};
  const std::vector<std::uint32_t> offsets{0x92, 0x9B, 0xA3};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(layout.blocks[i].offset, offsets[i]);
    EXPECT_EQ(layout.blocks[i].bytes, data[i]);
    EXPECT_EQ(layout.blocks[i].stored_checksum, layout.blocks[i].computed_checksum);
  }
  EXPECT_EQ(layout.blocks[2].computed_checksum, 9);
}

TEST(ReadTi92File, EverySignatureAndItsAttributes) {
  const std::vector<std::pair<std::string, FileFamily>> signatures{{"**TI92**", FileFamily::Ti92},
                                                                   {"**TI92P*", FileFamily::Ti92Plus},
                                                                   {"**V200**", FileFamily::Voyage200},
                                                                   {"**TI89**", FileFamily::Ti89}};
  for (const auto& [signature, family] : signatures) {
    SCOPED_TRACE(signature);
    Bytes file = GroupFile();
    std::copy(signature.begin(), signature.end(), file.begin());
    file[0x3C + 16 * 1 + 13] = 3;  // a: archived
    file[0x3C + 16 * 2 + 13] = 1;  // b: locked
    file[0x3C + 16 * 4 + 13] = 2;  // c: archived, as older writers put it
    EXPECT_TRUE(LooksLikeTi92File(file));
    const Ti92FileLayout layout = ReadTi92File(file, false);
    EXPECT_EQ(layout.family, family);
    ASSERT_EQ(layout.entries.size(), 5u);
    EXPECT_TRUE(IsArchivedAttribute(layout.entries[1].attribute));
    EXPECT_TRUE(IsLockedAttribute(layout.entries[2].attribute));
    EXPECT_TRUE(IsArchivedAttribute(layout.entries[4].attribute));
    // Entry 3 is the folder prgs, whose attribute stayed zero, so it must count as neither.
    EXPECT_FALSE(IsArchivedAttribute(layout.entries[3].attribute) || IsLockedAttribute(layout.entries[3].attribute));
    EXPECT_EQ(layout.blocks.size(), 3u);
  }
}

// A wrong marker or checksum does not throw. It shows only in marker_ok and in the two checksum
// fields, and the blocks are still read.
TEST(ReadTi92File, ReportsWhatDoesNotMatchWithoutFailing) {
  Bytes file = GroupFile();
  file[0x3C + 16 * 5 + 4] = 0x00;    // marker
  file[file.size() - 2] = 0x55;      // c's checksum
  const Ti92FileLayout layout = ReadTi92File(file, false);
  EXPECT_EQ(layout.entry_count, 5);
  EXPECT_FALSE(layout.marker_ok);
  EXPECT_EQ(layout.blocks[2].stored_checksum, 0x55);
  EXPECT_EQ(layout.blocks[2].computed_checksum, 9);
}

// Other software leaves bytes after the zero that ends a name; like a comment, a name ends there.
TEST(ReadTi92File, ANameEndsAtItsFirstZero) {
  Bytes file = GroupFile();
  file[0x3C + 16 + 4 + 2] = 'z';  // entry "a" becomes a, zero, z
  file[0x12 + 5] = 0;             // "three of them" cut after "three"
  const Ti92FileLayout layout = ReadTi92File(file, false);
  EXPECT_EQ(layout.entries.at(1).name, "a");
  EXPECT_EQ(layout.comment, "three");
}

// The count is 16 bits: 256 is not 0, 257 not 1, and a count whose table the file cannot hold is
// told apart from one it can.
TEST(ReadTi92EntryCount, ReadsBothBytesAndChecksTheFileSize) {
  struct Case {
    std::uint16_t count;
    std::uint64_t file_size;
    bool fits;
  };
  // A table fits once its entries and the four-byte end offset fit; the marker is not counted. One
  // entry needs 60 + 16 + 4 = 80 bytes, so 79 are too few.
  const std::vector<Case> cases{
      {1, 0x3C + 16 + 4, true},       {1, 0x3C + 16 + 3, false},    {256, 0x3C + 16 * 256 + 4, true},
      {257, 0x3C + 16 * 257 + 3, false}, {300, 0x3C + 16 * 300 + 4, true}, {0xFFFF, 1024, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Bytes header(0x3C, 0);
    header[0x3A] = static_cast<std::uint8_t>(c.count);
    header[0x3B] = static_cast<std::uint8_t>(c.count >> 8);
    const Ti92EntryCount field = ReadTi92EntryCount(header, c.file_size);
    EXPECT_EQ(field.count, c.count);
    EXPECT_EQ(field.fits, c.fits);
  }
}

// 300 single-byte expressions: every entry is read, not the 44 of the count's low byte.
TEST(ReadTi92File, ReadsAllEntriesOfALargeGroup) {
  Bytes file;
  PutText(file, "**TI92**", 8);
  file.insert(file.end(), {0x01, 0x00});
  PutText(file, "main", 8);
  PutText(file, "", 40);
  file.insert(file.end(), {0x2C, 0x01});
  // The blocks start after the table, the end offset (4) and the marker (2): 60 + 4800 + 6 = 4866.
  // Each block takes 4 + 2 + 1 + 2 = 9 bytes, hence the steps of 9 below.
  const std::uint32_t data = 0x3C + 16 * 300 + 6;
  for (std::uint32_t i = 0; i < 300; ++i) {
    PutLe32(file, data + 9 * i);
    PutText(file, "v" + std::to_string(i), 8);
    file.insert(file.end(), {0x00, 0x00, 0x00, 0x00});
  }
  PutLe32(file, data + 9 * 300);
  file.insert(file.end(), {0xA5, 0x5A});
  for (int i = 0; i < 300; ++i) file.insert(file.end(), {0, 0, 0, 0, 0x00, 0x01, 0x07, 0x07, 0x00});
  const Ti92FileLayout layout = ReadTi92File(file, false);
  EXPECT_EQ(layout.entry_count, 300);
  ASSERT_EQ(layout.blocks.size(), 300u);
  EXPECT_EQ(layout.entries.back().name, "v299");
  EXPECT_EQ(layout.blocks.back().bytes, Bytes{0x07});
}

TEST(ReadTi92File, ReadsRawBackupBlock) {
  const Ti92FileLayout layout = ReadTi92File(BackupFile(), true);
  EXPECT_EQ(layout.default_folder, "main");
  ASSERT_EQ(layout.blocks.size(), 1u);
  EXPECT_EQ(layout.blocks[0].offset, 0x52u);
  EXPECT_EQ(layout.blocks[0].bytes, (Bytes{0x10, 0x20, 0x30, 0x40, 0x50}));
  EXPECT_EQ(layout.blocks[0].stored_checksum, 0xF0);
  EXPECT_EQ(layout.blocks[0].computed_checksum, 0xF0);
}

// Even the loss of the last checksum byte alone must fail. kTi92MinimumFileSize separates the two
// errors: below it the bytes are refused as not being such a file, from it on the file counts as
// cut short.
TEST(ReadTi92File, EveryCutShortFileIsAnError) {
  for (const bool raw : {false, true}) {
    const Bytes whole = raw ? BackupFile() : GroupFile();
    for (std::size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE(std::to_string(length) + (raw ? " raw" : " normal"));
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      if (length < kTi92MinimumFileSize) {
        EXPECT_THROW(ReadTi92File(cut, raw), EFileFormatError);
      } else {
        EXPECT_THROW(ReadTi92File(cut, raw), EInOutError);
      }
    }
  }
}

TEST(ReadTi92File, GarbageIsAClearError) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
    bool raw;
    const char* message;
    bool format_error;  // else cut short
  };
  // How the numbers in the messages arise: 255 entries need 60 + 255 * 16 + 6 = 4146 bytes. The
  // length word of c becomes 0xFF03, so its block ends at 163 + 4 + 2 + 65283 + 2 = 65454. A
  // changed third byte turns the end offset 0x59 into 0xFF0059 = 16711769. Entries are numbered
  // from 1, so the second table row is entry 2.
  const std::vector<Case> cases{
      {"no signature", [](Bytes& f) { f[2] = 'X'; }, false,
       "Not a TI-92 file: the signature \"**TI92**\" is missing", true},
      {"too short", [](Bytes& f) { f.resize(52); }, false, "Not a TI-92 file: 52 bytes are too few", true},
      {"header cut inside the comment", [](Bytes& f) { f.resize(55); }, false,
       "TI-92 file is cut short: the header needs 60 bytes", false},
      {"offset into the header", [](Bytes& f) { f[0x3C + 16] = 0x10; }, false,
       "Not a TI-92 file: entry 2 points into the header", true},
      {"255 entries in a small file", [](Bytes& f) { f[0x3A] = 255; }, false,
       "TI-92 file is cut short: the entry table of 255 entries needs 4146 bytes", false},
      {"huge length word", [](Bytes& f) { f[0xA3 + 4] = 0xFF; }, false,
       "TI-92 file is cut short: the data block of \"c\" needs 65454 bytes", false},
      {"raw block ending before it starts", [](Bytes& f) { f[0x52 - 6] = 0x10; }, true,
       "Not a TI-92 file: the data block of \"1.12\" ends before it begins", true},
      {"EndOffset past the end", [](Bytes& f) { f[0x52 - 4] = 0xFF; }, true,
       "TI-92 file is cut short: the data block of \"1.12\" needs 16711769 bytes", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = c.raw ? BackupFile() : GroupFile();
    c.spoil(file);
    try {
      ReadTi92File(file, c.raw);
      ADD_FAILURE() << "read without complaint";
    } catch (const Exception& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
      EXPECT_STREQ(error.ClassName(), c.format_error ? "EFileFormatError" : "EInOutError");
    }
  }
}

TEST(ReadTi92File, RandomDamageEndsInOwnErrorsOnly) {
  std::mt19937 random(92);
  const std::vector<Bytes> originals{GroupFile(), BackupFile()};
  for (int round = 0; round < 4000; ++round) {
    Bytes file = originals[static_cast<std::size_t>(round) % 2];
    // Positions start at 8 to leave the signature whole; otherwise many rounds would end at the
    // signature check and not reach the parsing behind it.
    std::uniform_int_distribution<std::size_t> position(8, file.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    for (int flips = round % 7 + 1; flips > 0; --flips) file[position(random)] = static_cast<std::uint8_t>(value(random));
    // Every third round also cuts the file, to between 8 bytes and one less than its full length.
    // This must follow the overwriting, which may pick any position up to the old end.
    if (round % 3 == 0) file.resize(position(random));
    for (const bool raw : {false, true}) {
      try {
        const Ti92FileLayout layout = ReadTi92File(file, raw);
        // Damage can leave a file readable; even then no block may reach past its end.
        for (const auto& block : layout.blocks) EXPECT_LE(block.offset + block.bytes.size(), file.size());
      } catch (const Exception&) {
        // A clear error of our own is the expected outcome for damaged files.
      } catch (const std::exception& other) {
        // Any other standard exception, such as std::bad_alloc from a huge damaged length, is a
        // failure.
        ADD_FAILURE() << "round " << round << ": " << other.what();
      }
    }
  }
}

TEST(SingleFileExtension, MatchesTheTypeTable) {
  const std::map<std::uint8_t, std::string> expected{{0x00, "92e"}, {0x04, "92l"}, {0x06, "92m"}, {0x0A, "92c"},
                                                     {0x0B, "92t"}, {0x0C, "92s"}, {0x0D, "92d"}, {0x0E, "92a"},
                                                     {0x10, "92i"}, {0x12, "92p"}, {0x13, "92f"}, {0x14, "92x"}};
  const std::string known = kTi92Extensions;
  // The counter must be wider than the type byte: a std::uint8_t would wrap to 0 after 255 and the
  // loop would not end.
  for (unsigned type = 0; type < 256; ++type) {
    const auto extension = SingleFileExtension(static_cast<std::uint8_t>(type));
    const auto it = expected.find(static_cast<std::uint8_t>(type));
    if (it == expected.end()) {
      EXPECT_FALSE(extension.has_value()) << type;
    } else {
      ASSERT_TRUE(extension.has_value()) << type;
      EXPECT_EQ(*extension, it->second);
      // Searching with the semicolon matches the end of a list item, so the last extension in the
      // list needs one too.
      EXPECT_NE(known.find(*extension + ";"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vantora
