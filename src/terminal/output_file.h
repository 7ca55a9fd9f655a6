#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "link/exceptions.h"

namespace vantora {

// The output file cannot be created, is not open, or a write to it failed.
class EOutputFileError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EOutputFileError"; }
};

// Kestrel's file of received bytes. Every write goes straight to the system, so what
// was received is on disk even if the program dies.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates or truncates `path`; the file stays closed when that fails. Only a regular file,
  // a new name or a link to a regular file is taken: a FIFO, device, socket, directory or
  // dangling link is refused and left as it is.
  void Create(const std::filesystem::path& path);
  // Errors are ignored: closing is what the user asked for.
  void Close() noexcept;
  bool IsOpen() const { return fd_ >= 0; }

  void Write(std::string_view bytes);
  // Bytes written since Create.
  std::uint64_t Position() const;

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  std::uint64_t position_ = 0;
};

}  // namespace vantora
