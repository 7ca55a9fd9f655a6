#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantora {

// `code_point` written as UTF-8 at the end of `out`.
void AppendUtf8(std::string& out, char32_t code_point);

// The well-formed UTF-8 character at text[at] and its length in bytes; nothing for an invalid,
// overlong or truncated sequence or a surrogate.
struct Utf8Character {
  char32_t code_point = 0;
  std::size_t length = 0;
};
std::optional<Utf8Character> DecodeUtf8At(std::string_view text, std::size_t at);

bool IsValidUtf8(std::string_view text);

// "U+20AC"
std::string CodePointName(char32_t code_point);

}  // namespace vantora
