/*
 * Tests the conversion between the calculator's one-byte character set and UTF-8, and the decoding
 * of PC text in several encodings. ReadTsv parses the character table from the source tree, and
 * the round trip compares every nonzero byte with it. Literal cases then cover overlined letters,
 * characters the set lacks and malformed input. The strict conversion refuses a text it cannot
 * represent, while the replacing one puts a question mark.
 */
#include "files/ti_charset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/pc_text.h"
#include "files/utf8.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// code_points is what the byte converts to, either one character or a letter plus overline;
// alternatives are accepted only on the way back to a byte.
struct TsvRow {
  std::vector<char32_t> code_points;
  std::vector<char32_t> alternatives;  // "take U+1D07 and U+23E8 as this byte too"
};

// The table the code was generated from, read here on its own.
std::map<int, TsvRow> ReadTsv() {
  const fs::path tsv = fs::path(VANTORA_SOURCE_DIR) / "src" / "files" / "ti68k-charset.tsv";
  std::ifstream in(tsv);
  // EXPECT does not stop here: a missing file gives an empty map, which the row count in the
  // round-trip test rejects.
  EXPECT_TRUE(in) << tsv;
  std::map<int, TsvRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.starts_with("byte\t")) continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    TsvRow row;
    std::stringstream points(fields.at(1));
    for (std::string point; points >> point;) row.code_points.push_back(static_cast<char32_t>(std::stoul(point.substr(2), nullptr, 16)));
    // The conditional makes a temporary string, which the const reference keeps alive to the end
    // of the loop body.
    const std::string& name = fields.size() > 3 ? fields[3] : "";
    // std::stoul stops at the first character that is no hex digit, so "U+1D07 and U+23E8" yields
    // 0x1D07, then 0x23E8.
    for (std::size_t at = name.find("U+"); at != std::string::npos; at = name.find("U+", at + 2)) {
      row.alternatives.push_back(static_cast<char32_t>(std::stoul(name.substr(at + 2), nullptr, 16)));
    }
    rows[std::stoi(fields[0], nullptr, 16)] = row;
  }
  return rows;
}

std::string Utf8Of(const std::vector<char32_t>& points) {
  std::string text;
  for (const char32_t point : points) AppendUtf8(text, point);
  return text;
}

TEST(TiCharset, EveryByteRoundTripsThroughTheTable) {
  const std::map<int, TsvRow> rows = ReadTsv();
  ASSERT_EQ(rows.size(), 255u);  // every byte but 0x00, which ends a string
  for (int byte = 1; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    const TsvRow& row = rows.at(byte);
    const std::string utf8 = Utf8Of(row.code_points);
    const auto b = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(TiCharacterUtf8(b), utf8);
    EXPECT_EQ(TiToUtf8(std::string(1, static_cast<char>(b))), utf8);
    EXPECT_EQ(Utf8ToTi(utf8), std::string(1, static_cast<char>(b)));
    if (row.code_points.size() == 1) {
      EXPECT_EQ(TiByteFor(row.code_points[0]), b);
    } else {
      ASSERT_EQ(row.code_points.size(), 2u);
      EXPECT_EQ(row.code_points[1], kCombiningOverline);
      EXPECT_EQ(TiOverlinedByte(row.code_points[0]), b);
    }
    for (const char32_t other : row.alternatives) EXPECT_EQ(TiByteFor(other), b) << CodePointName(other);
  }
  // Zero has no row but passes through unchanged. The string is built by count because a plain
  // literal would end at the zero.
  EXPECT_EQ(TiToUtf8(std::string(1, '\0')), std::string(1, '\0'));
}

TEST(TiCharset, SpecialCharactersTakeTheirBytes) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"θ", "\x88"},
      {"x\u0305y\u0305", "\x9A\x9B"},  // a letter with a combining overline is one byte
      {"x", "x"},
      {"\U0001D5A4\U0001D48A", "\x95\x97"},  // outside the BMP
      {"\u23E8\u2148\U0001D456\u1D07", "\x95\x97\x97\x95"},
      {"café π", "caf\xE9 \x8C"},
  };
  for (const auto& [utf8, bytes] : cases) {
    SCOPED_TRACE(utf8);
    EXPECT_EQ(Utf8ToTi(utf8), bytes);
  }
  // One unsuitable character refuses the whole text: here a sign the set lacks, an overline on a
  // letter without an overlined form, an overline alone, a UTF-8 lead byte without its
  // continuation, and a control character.
  for (const char* without : {"€", "a\u0305", "\u0305", "\xC3", "\x7F"}) {
    SCOPED_TRACE(without);
    EXPECT_EQ(Utf8ToTi(without), std::nullopt);
  }
  EXPECT_EQ(TiToUtf8("\x88\x9A"), "θx\u0305");
}

// A comment typed on the PC: what the set lacks becomes "?", a byte that is no UTF-8 is Latin-1.
TEST(TiCharset, TypedTextReplacesWhatTheSetLacks) {
  // An overline that cannot combine is replaced on its own: a keeps its byte and the mark becomes
  // "?", while y with its overline is the single byte 0x9B.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"café θ €", "caf\xE9 \x88 ?"},
      {"caf\xE9", "caf\xE9"},
      {"y\u0305 a\u0305", "\x9B a?"},
      {"", ""},
  };
  for (const auto& [typed, bytes] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(Utf8ToTiReplacing(typed), bytes);
  }
}

TEST(PcText, EncodingsAndByteOrderMarks) {
  struct Case {
    const char* what;
    std::string bytes;
    PcTextEncoding encoding;
    std::string utf8;
  };
  // The UTF-16 cases pass a length because their bytes can include zeros. The pair D835 DDA4 gives
  // 0x10000 + (0x35 << 10) + 0x1A4 = 0x1D5A4. If the units after a UTF-16 mark are invalid, the
  // whole text becomes Latin-1 and the mark itself shows as ÿþ.
  const std::vector<Case> cases{
      {"UTF-8", "caf\xC3\xA9", PcTextEncoding::Utf8, "café"},
      {"UTF-8 with mark", "\xEF\xBB\xBFHi", PcTextEncoding::Utf8, "Hi"},
      {"UTF-16 LE with mark", std::string("\xFF\xFEH\0i\0", 6), PcTextEncoding::Utf16LittleEndian, "Hi"},
      {"UTF-16 BE with mark", std::string("\xFE\xFF\0H\0i", 6), PcTextEncoding::Utf16BigEndian, "Hi"},
      {"UTF-16 LE pair", std::string("\xFF\xFE\x35\xD8\xA4\xDD", 6), PcTextEncoding::Utf16LittleEndian,
       "\U0001D5A4"},
      {"UTF-16 with a lone surrogate is Latin-1", std::string("\xFF\xFE\x35\xD8", 4), PcTextEncoding::Latin1,
       "ÿþ5Ø"},
      {"odd length UTF-16 is Latin-1", std::string("\xFF\xFEH", 3), PcTextEncoding::Latin1, "ÿþH"},
      {"not UTF-8", "caf\xE9", PcTextEncoding::Latin1, "café"},
      {"empty", "", PcTextEncoding::Utf8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DetectPcTextEncoding(c.bytes), c.encoding);
    EXPECT_EQ(PcTextToUtf8(c.bytes), c.utf8);
  }
}

TEST(PcText, StartOfAFileCutInsideACharacter) {
  // "ééé" cut inside the third é: two characters, and more follows.
  const PcTextStart start = PcTextStartToUtf8("\xC3\xA9\xC3\xA9\xC3", 30);
  EXPECT_EQ(start.text, "éé");
  EXPECT_TRUE(start.more);
  const PcTextStart whole = PcTextStartToUtf8("abc", 2);
  EXPECT_EQ(whole.text, "ab");
  EXPECT_TRUE(whole.more);
  // Text that exactly fills the limit has nothing more to follow.
  EXPECT_FALSE(PcTextStartToUtf8("ab", 2).more);
}

}  // namespace
}  // namespace vantora
