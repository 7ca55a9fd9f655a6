/*
 * Turns error texts laid out for a window into single terminal lines. Both functions match the
 * window's wording literally, and text that does not match passes through unchanged.
 */
#include "cli/plain_messages.h"

#include "link/link_messages.h"

namespace vantora {
namespace {

// The spelling is part of the match: with "occurred" here, reports spelled this way would come out
// unconverted.
constexpr std::string_view kReportStart = "Some error occured while ";
constexpr std::string_view kReportMiddle = "!\r\rMore info:\rErrorclass: ";
constexpr std::string_view kMessageField = "\rMessage: \r";

std::string_view WithoutTrailingBreaks(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string PlainMessage(std::string_view text) {
  if (!text.starts_with(kReportStart)) return std::string(text);
  const std::size_t middle = text.find(kReportMiddle);
  const std::size_t message = text.find(kMessageField);
  if (middle == std::string_view::npos || message == std::string_view::npos || message < middle) {
    return std::string(text);
  }
  const std::string_view what = WithoutTrailingBreaks(text.substr(message + kMessageField.size()));
  if (what == kAbortedMessage) return std::string(what);
  // The start text holds no '!', so middle lies behind it and the length cannot wrap below zero.
  // Activity "sending" with message "No answer\r" gives "Error while sending: No answer".
  const std::string_view activity = text.substr(kReportStart.size(), middle - kReportStart.size());
  return "Error while " + std::string(activity) + ": " + std::string(what);
}

std::optional<std::string> PlainReportLine(std::string_view line) {
  // One leading space is skipped for the test only; a kept line is returned with it.
  std::string_view trimmed = line;
  if (trimmed.starts_with(' ')) trimmed.remove_prefix(1);
  if (trimmed.starts_with("An error (")) return std::nullopt;
  return std::string(line);
}

}  // namespace vantora
