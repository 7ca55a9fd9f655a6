#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantora {

// The window's error report ("Some error occured while ...!", "More info:", "Errorclass:",
// "Message:") as a terminal shows it: "Error while ACTIVITY: MESSAGE", or the message alone
// when the person aborted. Any other text stays as it is.
std::string PlainMessage(std::string_view text);

// A finish-report line as the terminal shows it; nothing for the window's error lines
// (" An error (CLASS) occured while ..."), whose error the plain message has told already.
std::optional<std::string> PlainReportLine(std::string_view line);

}  // namespace vantora
