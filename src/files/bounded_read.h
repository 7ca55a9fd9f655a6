#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/posix_file.h"

namespace vantora {

// Opens a file for reading, refusing anything but a regular file (EFOpenError naming it):
// a FIFO would wait for a writer forever and a device may never end. A FIFO is opened
// without waiting, so the refusal comes at once.
FileHandle OpenRegularFile(const std::filesystem::path& file);

// The whole of a regular file of at most `limit` bytes. A larger one is refused before it
// is read (EFileFormatError with the message `too_large`),
// so that a huge or sparse file never fills memory.
std::vector<std::uint8_t> ReadRegularFileUpTo(const std::filesystem::path& file, std::size_t limit,
                                              const std::string& too_large);

}  // namespace vantora
