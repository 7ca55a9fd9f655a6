#pragma once

#include <string>
#include <string_view>

namespace vantora {

// What vantora-cli prints of names and texts that come from a calculator, a file or a file
// name. Written raw, a control byte could move the cursor, retitle the terminal or break a
// tab-separated row; so control bytes (C0 0x00-0x1F, DEL 0x7F, C1 0x80-0x9F) are written as
// \xNN. Bytes 0xA0-0xFF stay as they are.

// A byte as the four characters \xNN.
std::string HexEscape(unsigned char byte);

// A name, or one field of a row, from a calculator or from inside a file: every control byte
// and every backslash as \xNN, so one value stays one field of one line and every \xNN in the
// output stands for one byte of it.
std::string EscapedName(std::string_view name);

// A variable as `get` takes it, "folder\name": the first backslash is the separator and stays
// as it is (the calculator splits a requested name there too); each side as EscapedName.
std::string EscapedVariableName(std::string_view full_name);

// A path or file name on this computer: as EscapedName, but a character written in UTF-8
// stays whole; of those only the C1 characters (U+0080-U+009F) are escaped, byte by byte.
std::string EscapedFileName(std::string_view path);

// One line of a text variable: control bytes as \xNN, backslashes as they are.
std::string EscapedTextLine(std::string_view line);

// The same for text in the calculator's character set: turned into UTF-8 first, so "θ" shows
// as itself; the set's control bytes and backslashes are escaped as above, each \xNN still
// one byte of the calculator's text.
std::string EscapedCalcName(std::string_view name);
std::string EscapedCalcVariableName(std::string_view full_name);
std::string EscapedCalcTextLine(std::string_view line);

// A field of UTF-8 text (a comment or description as read from a file): as EscapedFileName.
std::string EscapedUtf8Field(std::string_view text);

// A message for the terminal (bytes that are no UTF-8, a calculator's name in it, read in the
// calculator's character set): carriage returns (how message texts break lines) become
// newlines, newlines and tabs stay, other control characters are written as \xNN as in
// EscapedFileName (messages name files), backslashes stay. A name inside a message was
// escaped as a name before it was put there, so escaping again leaves it as it is.
std::string TerminalText(std::string_view text);

// A progress line: as TerminalText, but it stays one line, so its line breaks and tabs (which
// only a name in it can bring) are written as \xNN too.
std::string TerminalLine(std::string_view text);

}  // namespace vantora
