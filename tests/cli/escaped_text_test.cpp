#include "cli/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vantora {
namespace {

using namespace std::string_literals;

struct Row {
  const char* what;
  std::string (*escape)(std::string_view);
  std::string text;
  std::string shown;
};

TEST(EscapedText, WritesEveryControlByteAsHexAndKeepsTheRest) {
  const Row rows[] = {
      // Names and fields: one value, one field of one line.
      {"plain", EscapedName, "plain text", "plain text"},
      {"tab and line breaks", EscapedName, "a\tb\nc\rd", "a\\x09b\\x0Ac\\x0Dd"},
      {"NUL, other C0 and DEL", EscapedName, "x\0y\x1f\x7f"s, "x\\x00y\\x1F\\x7F"},
      {"C1, the edges", EscapedName, "\x80-\x9F", "\\x80-\\x9F"},
      {"CSI", EscapedName, "a\x9B" "2J", "a\\x9B2J"},
      {"OSC ended by BEL", EscapedName, "\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"0xA0-0xFF stay", EscapedName, "\xA0\xe9t\xe9\xFF", "\xA0\xe9t\xe9\xFF"},
      {"backslash", EscapedName, "a\\b", "a\\x5Cb"},
      {"text that looks escaped", EscapedName, "\\x1B", "\\x5Cx1B"},
      // folder\name as get takes it: the separator stays.
      {"folder and name", EscapedVariableName, "main\\abc", "main\\abc"},
      {"backslash inside the name", EscapedVariableName, "main\\a\\b", "main\\a\\x5Cb"},
      {"NUL inside the name", EscapedVariableName, "main\\a\0b"s, "main\\a\\x00b"},
      {"controls on both sides", EscapedVariableName, "m\x9B\\\x1B]0;\x07", "m\\x9B\\\\x1B]0;\\x07"},
      {"no folder", EscapedVariableName, "a\x85", "a\\x85"},
      // Paths: UTF-8 characters stay whole, whatever their bytes.
      {"UTF-8 with bytes 0x80-0x9F", EscapedFileName, "/tmp/\xE6\x96\x87\xE2\x82\xAC.92t",
       "/tmp/\xE6\x96\x87\xE2\x82\xAC.92t"},
      {"four-byte UTF-8", EscapedFileName, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"U+009B, the C1 CSI in UTF-8", EscapedFileName, "a\xC2\x9B" "2J", "a\\xC2\\x9B2J"},
      {"U+00A0 stays", EscapedFileName, "\xC2\xA0", "\xC2\xA0"},
      {"a lone C1 byte", EscapedFileName, "a\x9B" "2J", "a\\x9B2J"},
      {"a cut UTF-8 character", EscapedFileName, "\xE6\x96", "\xE6\\x96"},
      {"an overlong form", EscapedFileName, "\xE0\x82\x9B", "\xE0\\x82\\x9B"},
      {"controls and backslash in a path", EscapedFileName, "/tmp/a\\b\x1B[2J\n.92t", "/tmp/a\\x5Cb\\x1B[2J\\x0A.92t"},
      // A text variable's line: backslashes are text.
      {"text line", EscapedTextLine, "C:\\dir\t\x1B[2J\x8C", "C:\\dir\\x09\\x1B[2J\\x8C"},
      // Messages: their line breaks work, the rest is escaped.
      {"message lines", TerminalText, "one\rtwo\nthree\tfour", "one\ntwo\nthree\tfour"},
      {"message controls", TerminalText, "main\\x\x1B]0;t\x07 \x7F\0"s, "main\\x\\x1B]0;t\\x07 \\x7F\\x00"},
      // A byte that is no UTF-8 is a calculator's: 0x9B is y with an overline there, no C1 control.
      {"message C1", TerminalText, "a\x9B" "2J \xC2\x9B \xC3\xA9 \xE2\x82\xAC",
       "ay\u0305" "2J \\xC2\\x9B \xC3\xA9 \xE2\x82\xAC"},
      {"a calculator's name in a message", TerminalText, "did not send main\\\x88.", "did not send main\\\u03B8."},
      // A progress line stays one line, whatever a name in it holds.
      {"progress line", TerminalLine, "Sending a\rb\x1B[2J\n\t\x88", "Sending a\\x0Db\\x1B[2J\\x0A\\x09\u03B8"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.escape(row.text), row.shown) << row.what;
  }
}

// Escaping a message again leaves a name escaped inside it as it was.
TEST(EscapedText, AnEscapedNameSurvivesTheMessage) {
  const std::string name = EscapedVariableName("main\\a\\\x1B\x9B");
  EXPECT_EQ(TerminalText("Receiving " + name + "\r"), "Receiving main\\a\\x5C\\x1B\\x9B\n");
}

}  // namespace
}  // namespace vantora
