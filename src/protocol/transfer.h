#pragma once

#include <string>

#include "files/file_writer_view.h"
#include "protocol/transfer_view.h"

namespace vantora {

class HostServices;
class TTI92;

inline constexpr const char* kAbortCaption = "&Abort!";
inline constexpr const char* kExitCaption = "E&xit!";

// What every transfer works with. A file writer takes its view and host.
struct TransferContext {
  TTI92& link;
  TransferView& view;
  HostServices& host;

  operator FileWriterContext() const { return {view, host}; }
};

// Whether an exchange runs its own ready check, or its job has run the one check it needs.
enum class ReadyCheck { Run, AlreadyDone };

// On: clears a stale abort and makes the window busy; off: idle again.
void TransferMode(TransferContext& context, bool on);
// Shows the text in the status line and lets the user interface run once.
void ShowStatus(TransferContext& context, const std::string& text);

// Holds transfer mode for a scope and leaves it on every path.
class TransferModeScope : public BusyScope {
 public:
  explicit TransferModeScope(TransferContext& context)
      : BusyScope([&context](bool on) { TransferMode(context, on); }) {}
};

}  // namespace vantora
