#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantora {

// Whether two names are the same but for the case of ASCII letters.
bool SameIgnoringAsciiCase(const std::string& a, const std::string& b);

// The regular file `name` in `folder`: the exact name when it exists, otherwise one that
// differs from it only in ASCII case (the first in name order, so the choice is stable).
// Files made on other systems often carry upper-case names.
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          const std::string& name);

}  // namespace vantora
