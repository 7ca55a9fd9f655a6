/*
 * Chooses an encoding for a block of bytes and then hands out its characters one by one.
 * DetectPcTextEncoding validates the whole input first, and PcTextReader::Next leans on that: it
 * decodes without checks of its own. PcTextToUtf8 and PcTextStartToUtf8 are loops over that
 * reader, which keeps a view and not a copy, so the bytes must outlive it.
 */
#include "files/pc_text.h"

#include <cstdint>

#include "files/utf8.h"

namespace vantora {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::uint32_t Utf16Unit(std::string_view bytes, std::size_t at, bool big_endian) {
  const auto first = static_cast<unsigned char>(bytes[at]);
  const auto second = static_cast<unsigned char>(bytes[at + 1]);
  return big_endian ? std::uint32_t{first} << 8 | second : std::uint32_t{second} << 8 | first;
}

// Whole units and every surrogate in its pair.
bool IsValidUtf16(std::string_view bytes, bool big_endian) {
  if (bytes.size() % 2 != 0) return false;
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    const std::uint32_t unit = Utf16Unit(bytes, at, big_endian);
    // A high surrogate consumes its partner below, so a low one met here stands alone.
    if (IsLowSurrogate(unit)) return false;
    if (IsHighSurrogate(unit)) {
      at += 2;
      if (at >= bytes.size() || !IsLowSurrogate(Utf16Unit(bytes, at, big_endian))) return false;
    }
  }
  return true;
}

}  // namespace

PcTextEncoding DetectPcTextEncoding(std::string_view bytes) {
  // A mark followed by broken units is not taken as UTF-16. The bytes FF and FE never occur in
  // UTF-8, so such input ends up as Latin-1 with the mark read as two characters.
  if (bytes.starts_with(kUtf16LittleMark) && IsValidUtf16(bytes.substr(2), false)) {
    return PcTextEncoding::Utf16LittleEndian;
  }
  if (bytes.starts_with(kUtf16BigMark) && IsValidUtf16(bytes.substr(2), true)) return PcTextEncoding::Utf16BigEndian;
  return IsValidUtf8(bytes) ? PcTextEncoding::Utf8 : PcTextEncoding::Latin1;
}

PcTextReader::PcTextReader(std::string_view bytes) : bytes_(bytes), encoding_(DetectPcTextEncoding(bytes)) {
  // The mark is itself valid UTF-8 and would otherwise come out as the first character.
  if (encoding_ == PcTextEncoding::Utf8 && bytes.starts_with(kUtf8Mark)) at_ = kUtf8Mark.size();
  if (encoding_ == PcTextEncoding::Utf16LittleEndian || encoding_ == PcTextEncoding::Utf16BigEndian) at_ = 2;
}

bool PcTextReader::Next(char32_t& code_point) {
  if (at_ >= bytes_.size()) return false;
  switch (encoding_) {
    case PcTextEncoding::Utf8: {
      // Checked whole when the encoding was chosen.
      const auto character = DecodeUtf8At(bytes_, at_);
      code_point = character->code_point;
      at_ += character->length;
      return true;
    }
    case PcTextEncoding::Utf16LittleEndian:
    case PcTextEncoding::Utf16BigEndian: {
      const bool big = encoding_ == PcTextEncoding::Utf16BigEndian;
      const std::uint32_t unit = Utf16Unit(bytes_, at_, big);
      at_ += 2;
      if (!IsHighSurrogate(unit)) {
        code_point = unit;
        return true;
      }
      // Needs no bounds check, since IsValidUtf16 has made sure that a low surrogate follows.
      const std::uint32_t low = Utf16Unit(bytes_, at_, big);
      at_ += 2;
      // Each half carries ten bits: D83D DE00 gives 0xF400 | 0x200 = 0xF600, plus 0x10000 makes
      // U+1F600.
      code_point = 0x10000 + ((unit - 0xD800) << 10 | (low - 0xDC00));
      return true;
    }
    case PcTextEncoding::Latin1:
      break;
  }
  code_point = static_cast<unsigned char>(bytes_[at_++]);
  return true;
}

PcTextStart PcTextStartToUtf8(std::string_view head, std::size_t characters) {
  // Trimmed until it decodes as UTF-16 or UTF-8: a cut character would otherwise make the
  // whole start look like Latin-1.
  std::string_view trimmed = head;
  // A cut character leaves at most three stray bytes, in UTF-8 as in a surrogate pair. When no cut
  // helps, `trimmed` is still all of `head` and is read as Latin-1.
  for (std::size_t cut = 0; cut < 4 && trimmed.size() > cut; ++cut) {
    const std::string_view candidate = head.substr(0, head.size() - cut);
    if (DetectPcTextEncoding(candidate) != PcTextEncoding::Latin1) {
      trimmed = candidate;
      break;
    }
  }
  PcTextReader reader(trimmed);
  PcTextStart start;
  char32_t code_point = 0;
  for (std::size_t count = 0; count < characters && reader.Next(code_point); ++count) {
    AppendUtf8(start.text, code_point);
  }
  // Bytes trimmed above count as more, even if no whole character is left.
  start.more = reader.Next(code_point) || trimmed.size() < head.size();
  return start;
}

std::string PcTextToUtf8(std::string_view bytes) {
  PcTextReader reader(bytes);
  std::string text;
  text.reserve(bytes.size());
  char32_t code_point = 0;
  while (reader.Next(code_point)) AppendUtf8(text, code_point);
  return text;
}

}  // namespace vantora
