#pragma once

#include <filesystem>
#include <string>

#include "link/exceptions.h"

namespace vantora {

// A file cannot be created or opened for writing.
class EFCreateError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EFCreateError"; }
};

// A file cannot be opened for reading.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EFOpenError"; }
};

// Reading or writing an open file failed, or a read ran past its end.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EInOutError"; }
};

// Bytes that are not a TI-92 file, or a file to be written that the layout has no room for.
class EFileFormatError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EFileFormatError"; }
};

// The messages name the file and the system's reason for `error_number`:
// Cannot create file "/x/y.92g": Permission denied
EFCreateError CreateError(const std::filesystem::path& file, int error_number);
EFOpenError OpenError(const std::filesystem::path& file, int error_number);
EInOutError ReadError(const std::filesystem::path& file, int error_number);
EInOutError WriteError(const std::filesystem::path& file, int error_number);
EInOutError ReadPastEndError(const std::filesystem::path& file);

}  // namespace vantora
