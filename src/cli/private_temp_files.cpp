/*
 * Creates a uniquely named folder under the system's temporary directory, points the receive file
 * paths into it and deletes it on destruction unless Keep was called.
 */
#include "cli/private_temp_files.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace vantora {

PrivateTempFiles::PrivateTempFiles() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantora-cli-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("Cannot make a temporary folder in " + pattern);
  folder_ = pattern;
  paths_ = TempFilesIn(folder_);
}

PrivateTempFiles::~PrivateTempFiles() {
  if (kept_) return;
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace vantora
