#pragma once

#include <filesystem>
#include <optional>

#include "files/save_as_92g.h"

namespace vantora {

// The main window's one save dialog, set up anew for each use.
class SaveFileQuestion {
 public:
  virtual ~SaveFileQuestion() = default;
  // The confirmed file name, or nothing when the person cancelled.
  virtual std::optional<std::filesystem::path> AskSaveFileName(const SaveDialogSetup& setup) = 0;
};

}  // namespace vantora
