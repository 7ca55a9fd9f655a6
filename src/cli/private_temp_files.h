#pragma once

#include <filesystem>

#include "files/temp_receive_files.h"

namespace vantora {

// Temporary receive files in a private folder removed at the end, so that a window
// running beside the command line keeps its own.
class PrivateTempFiles {
 public:
  PrivateTempFiles();
  ~PrivateTempFiles();
  PrivateTempFiles(const PrivateTempFiles&) = delete;
  PrivateTempFiles& operator=(const PrivateTempFiles&) = delete;
  const TempFilePaths& Paths() const { return paths_; }
  const std::filesystem::path& Folder() const { return folder_; }
  // The folder stays when this object ends: what it holds is the only copy.
  void Keep() { kept_ = true; }

 private:
  std::filesystem::path folder_;
  TempFilePaths paths_;
  bool kept_ = false;
};

}  // namespace vantora
