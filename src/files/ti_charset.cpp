/*
 * Translates between the calculator's one-byte characters and UTF-8. Toward UTF-8 a byte indexes
 * kTiCodePoints directly; toward the calculator a code point goes through a hash map built from
 * that table and kTiAlternatives, while overlined letters are found by scanning the table itself.
 * The strict and the replacing conversion share one loop, ConvertUtf8, and differ in its flag. The
 * map is built on first use and is constant from then on.
 */
#include "files/ti_charset.h"

#include <unordered_map>

#include "files/ti_charset_table.h"
#include "files/utf8.h"

namespace vantora {
namespace {

using ByteOfCodePoint = std::unordered_map<char32_t, std::uint8_t>;

ByteOfCodePoint BuildReverseTable() {
  ByteOfCodePoint bytes;
  for (std::size_t byte = 0; byte < kTiCodePoints.size(); ++byte) {
    const auto& points = kTiCodePoints[byte];
    if (points[1] != 0) continue;  // the overlined letters are two code points
    bytes.emplace(points[0], static_cast<std::uint8_t>(byte));
  }
  // Added after the main table on purpose: emplace keeps an existing key, so an alternative cannot
  // displace a byte's own code point. For the same reason the lower byte wins if two rows share
  // one.
  for (const TiAlternative& alternative : kTiAlternatives) bytes.emplace(alternative.code_point, alternative.byte);
  return bytes;
}

const ByteOfCodePoint& ReverseTable() {
  static const ByteOfCodePoint table = BuildReverseTable();
  return table;
}

}  // namespace

std::string TiCharacterUtf8(std::uint8_t byte) {
  std::string text;
  for (const char32_t point : kTiCodePoints[byte]) {
    // A zero second code point means there is none and is skipped. Byte 0 has U+0000 as its first,
    // and the empty-text test lets that one through, so it still yields one NUL character.
    if (point != 0 || text.empty()) AppendUtf8(text, point);
  }
  return text;
}

std::string TiToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) text += TiCharacterUtf8(static_cast<std::uint8_t>(c));
  return text;
}

std::optional<std::uint8_t> TiByteFor(char32_t code_point) {
  const auto& table = ReverseTable();
  const auto found = table.find(code_point);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

std::optional<std::uint8_t> TiOverlinedByte(char32_t letter) {
  for (std::size_t byte = 0; byte < kTiCodePoints.size(); ++byte) {
    if (kTiCodePoints[byte][0] == letter && kTiCodePoints[byte][1] == kCombiningOverline) {
      return static_cast<std::uint8_t>(byte);
    }
  }
  return std::nullopt;
}

namespace {

// The calculator bytes of UTF-8 text into `bytes`. With `replace`, a character the set does not
// have becomes "?" and a byte that is no UTF-8 is read as Latin-1; without, either ends it (false).
bool ConvertUtf8(std::string_view utf8, bool replace, std::string& bytes) {
  for (std::size_t at = 0; at < utf8.size();) {
    auto character = DecodeUtf8At(utf8, at);
    if (!character) {
      if (!replace) return false;
      character = Utf8Character{static_cast<unsigned char>(utf8[at]), 1};
    }
    at += character->length;
    // Looks one character ahead, because a letter and its overline become a single byte: "x" and
    // U+0305, the three bytes 78 CC 85, end up as one. If the letter has no overlined form,
    // nothing is skipped and the overline is converted on its own in the next round.
    if (at < utf8.size()) {
      const auto next = DecodeUtf8At(utf8, at);
      if (next && next->code_point == kCombiningOverline) {
        if (const auto overlined = TiOverlinedByte(character->code_point)) {
          bytes.push_back(static_cast<char>(*overlined));
          at += next->length;
          continue;
        }
      }
    }
    const auto byte = TiByteFor(character->code_point);
    if (!byte && !replace) return false;
    bytes.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return true;
}

}  // namespace

std::string MixedTextToUtf8(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const auto character = byte >= 0x80 ? DecodeUtf8At(text, at) : std::nullopt;
    if (character) {
      shown.append(text.substr(at, character->length));
      at += character->length;
    } else {
      shown += byte >= 0x80 ? TiCharacterUtf8(byte) : std::string(1, text[at]);
      ++at;
    }
  }
  return shown;
}

std::optional<std::string> Utf8ToTi(std::string_view utf8) {
  std::string bytes;
  if (!ConvertUtf8(utf8, false, bytes)) return std::nullopt;
  return bytes;
}

std::string Utf8ToTiReplacing(std::string_view utf8) {
  std::string bytes;
  // The result can be ignored: with replace set, neither failing return is reachable.
  ConvertUtf8(utf8, true, bytes);
  return bytes;
}

}  // namespace vantora
