#pragma once

#include <exception>
#include <string>

namespace vantora {

class HostServices;
class TTI92;
class TransferView;

inline constexpr const char* kAbortCaption = "&Abort!";
inline constexpr const char* kExitCaption = "E&xit!";
inline constexpr const char* kIdleStatus = "(none)";

// What every transfer works with.
struct TransferContext {
  TTI92& link;
  TransferView& view;
  HostServices& host;
};

// On: clears a stale abort and makes the window busy; off: idle again.
void TransferMode(TransferContext& context, bool on);
// Shows the text in the status line and lets the user interface run once.
void ShowStatus(TransferContext& context, const std::string& text);

// "Some error occured while <activity>!" with the class and the message.
std::string ErrorReportText(const std::string& activity, const std::exception& error);
void ShowErrorReport(HostServices& host, const std::string& activity, const std::exception& error);

// Holds transfer mode for a scope and leaves it on every path.
class TransferModeScope {
 public:
  explicit TransferModeScope(TransferContext& context);
  ~TransferModeScope();
  TransferModeScope(const TransferModeScope&) = delete;
  TransferModeScope& operator=(const TransferModeScope&) = delete;

 private:
  TransferContext& context_;
};

}  // namespace vantora
