#include "cli/escaped_text.h"

#include <cstddef>
#include <cstdio>

#include "files/ti_charset.h"

namespace vantora {
namespace {

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F); }

enum class Backslash { Escaped, Kept };
enum class LineBreaks { Escaped, Kept };

// The length of the well-formed UTF-8 character at text[at], or 0 when the bytes there are not one.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte, narrowed for overlong and surrogate forms
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

std::string Escaped(std::string_view text, Backslash backslash, LineBreaks line_breaks, bool utf8) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (utf8 && byte >= 0xC2) {
      const std::size_t length = Utf8Length(text, at);
      if (length > 0) {
        // U+0080-U+009F, the C1 controls, are C2 80 to C2 9F.
        const auto second = static_cast<unsigned char>(text[at + 1]);
        const bool c1 = byte == 0xC2 && second <= 0x9F;
        shown += c1 ? HexEscape(byte) + HexEscape(second) : std::string(text.substr(at, length));
        at += length - 1;
        continue;
      }
    }
    if (line_breaks == LineBreaks::Kept && (c == '\n' || c == '\t')) {
      shown += c;
    } else if (line_breaks == LineBreaks::Kept && c == '\r') {
      shown += '\n';
    } else if (IsControl(byte) || (c == '\\' && backslash == Backslash::Escaped)) {
      shown += HexEscape(byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

std::string HexEscape(unsigned char byte) {
  char code[8];
  std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(byte));
  return code;
}

std::string EscapedName(std::string_view name) {
  return Escaped(name, Backslash::Escaped, LineBreaks::Escaped, false);
}

std::string EscapedVariableName(std::string_view full_name) {
  const std::size_t separator = full_name.find('\\');
  if (separator == std::string_view::npos) return EscapedName(full_name);
  return EscapedName(full_name.substr(0, separator)) + '\\' + EscapedName(full_name.substr(separator + 1));
}

std::string EscapedFileName(std::string_view path) {
  return Escaped(path, Backslash::Escaped, LineBreaks::Escaped, true);
}

std::string EscapedTextLine(std::string_view line) {
  return Escaped(line, Backslash::Kept, LineBreaks::Escaped, false);
}

// The set maps no byte to a C1 control, so the UTF-8 escaping leaves every \xNN one byte.
std::string EscapedCalcName(std::string_view name) {
  return Escaped(TiToUtf8(name), Backslash::Escaped, LineBreaks::Escaped, true);
}

std::string EscapedCalcVariableName(std::string_view full_name) {
  const std::size_t separator = full_name.find('\\');
  if (separator == std::string_view::npos) return EscapedCalcName(full_name);
  return EscapedCalcName(full_name.substr(0, separator)) + '\\' + EscapedCalcName(full_name.substr(separator + 1));
}

std::string EscapedCalcTextLine(std::string_view line) {
  return Escaped(TiToUtf8(line), Backslash::Kept, LineBreaks::Escaped, true);
}

std::string EscapedUtf8Field(std::string_view text) {
  return Escaped(text, Backslash::Escaped, LineBreaks::Escaped, true);
}

// A calculator's name or text in a message is in its bytes; read in the set, as dir shows it.
std::string TerminalText(std::string_view text) {
  return Escaped(MixedTextToUtf8(text), Backslash::Kept, LineBreaks::Kept, true);
}

std::string TerminalLine(std::string_view text) {
  return Escaped(MixedTextToUtf8(text), Backslash::Kept, LineBreaks::Escaped, true);
}

}  // namespace vantora
