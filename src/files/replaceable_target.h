#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace vantora {

// Where a file written to `target` may land: the target itself when it is a regular file or
// a new name, the file at the end of a symbolic link that ends at a regular file (the link
// stays a link). Anything else (a FIFO, socket, device, folder, a dangling link) must be
// left as it is. Kept free of the programs' exception classes, so that Kestrel, which has
// only the link layer, writes by the same rules.
struct ReplaceableCheck {
  std::filesystem::path target;  // where to write, when `why_not` is empty
  std::string why_not;           // the reason the name cannot be written, e.g. "it is a socket, not a regular file"
};
ReplaceableCheck CheckReplaceable(const std::filesystem::path& target);

// "a directory", "a named pipe (FIFO)", ... for a file mode that is no regular file.
const char* FileKindOf(mode_t mode);

}  // namespace vantora
