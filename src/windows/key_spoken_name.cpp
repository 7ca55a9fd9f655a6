/*
 * Turns keypad labels into words for a screen reader by looking them up in a fixed table, and adds
 * a hint for the modifier keys.
 */
#include "windows/key_spoken_name.h"

#include <array>
#include <utility>

namespace vantora {
namespace {

constexpr std::array<std::pair<std::string_view, const char*>, 24> kSymbolNames{{
    {"2nd", "Second"},
    {"\u25C6", "Diamond"},
    {"\u21E7", "Shift"},
    {"\u2190 BS", "Backspace"},
    {"STO\u25B8", "Store"},
    {"\u2190", "Left"},
    {"\u2191", "Up"},
    {"\u2193", "Down"},
    {"\u2192", "Right"},
    {"\u00F7", "Divide"},
    {"\u00D7", "Multiply"},
    {"\u2212", "Minus"},
    {"-", "Minus"},
    {"+", "Plus"},
    {"(\u2212)", "Negate"},
    {"(-)", "Negate"},
    {"^", "Power"},
    {"=", "Equals"},
    {"(", "Open parenthesis"},
    {")", "Close parenthesis"},
    {",", "Comma"},
    {"|", "With"},
    {".", "Decimal point"},
    {"EE", "Exponent"},
}};

}  // namespace

QString SpokenKeyName(std::string_view label) {
  for (const auto& [symbol, name] : kSymbolNames) {
    if (symbol == label) return QString::fromLatin1(name);
  }
  // Unlisted labels are taken as UTF-8.
  return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

QString KeyDescription(std::string_view label) {
  if (label == "2nd" || label == "\u25C6" || label == "\u21E7" || label == "alpha") {
    return QStringLiteral("Holds for the next key clicked");
  }
  return {};
}

}  // namespace vantora
