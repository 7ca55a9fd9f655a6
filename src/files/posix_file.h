#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace vantora {

// Owns one open file descriptor.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int Get() const { return descriptor_; }
  bool IsOpen() const { return descriptor_ >= 0; }
  // Closes and returns close's error number, 0 when it went well.
  int Close();

 private:
  int descriptor_ = -1;
};

// open(2) for writing with the given flags (O_WRONLY is added); EFCreateError naming `path` on failure.
FileHandle OpenForWriting(const std::filesystem::path& path, int flags, unsigned mode);

// Writes through a buffer; errors are EInOutError naming the file.
class BufferedFileWriter {
 public:
  BufferedFileWriter(std::filesystem::path path, FileHandle handle);
  // Writes what is buffered (best effort) and closes.
  ~BufferedFileWriter();
  BufferedFileWriter(const BufferedFileWriter&) = delete;
  BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;

  void Write(std::uint8_t byte);
  void Write(std::span<const std::uint8_t> bytes);
  void Flush();
  // Flushes and asks the system to put the file on its medium.
  void Sync();
  // Flushes and closes; throws when either fails.
  void Close();
  // Closes without writing what is still buffered.
  void Abandon() noexcept;

  bool IsOpen() const { return handle_.IsOpen(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  FileHandle handle_;
  std::vector<std::uint8_t> buffer_;
};

// The whole file; nothing when it does not exist. EFOpenError / EInOutError otherwise.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path);
// What is left of an open file (EInOutError naming `path`); nothing when that is more than `limit`.
std::optional<std::vector<std::uint8_t>> ReadToEnd(const FileHandle& handle, const std::filesystem::path& path,
                                                   std::size_t limit);

// Throws EFCreateError unless `target` is a new name, a regular file or a symbolic link that
// ends at one: a FIFO, socket, device, directory or dangling link is never to be replaced.
void CheckReplaceableTarget(const std::filesystem::path& target);

// The file that replacing `target` writes: the end of a link chain, else `target` itself.
// Throws as CheckReplaceableTarget does.
std::filesystem::path ReplaceableTarget(const std::filesystem::path& target);

// Builds a file beside its target and puts it in the target's place only once it is
// complete, so that a failed write never leaves the target damaged or missing.
class ReplacingFileWriter {
 public:
  // EFCreateError naming the target when it is no file to replace (CheckReplaceableTarget)
  // or the file beside it cannot be made.
  explicit ReplacingFileWriter(const std::filesystem::path& target);
  // Unless committed: closes and removes the unfinished file.
  ~ReplacingFileWriter();
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

  BufferedFileWriter& Out() { return *out_; }
  // Flushes, syncs, closes and renames over the target.
  void Commit();
  const std::filesystem::path& WorkingPath() const { return working_; }

 private:
  std::filesystem::path requested_;
  std::filesystem::path target_;
  std::filesystem::path working_;
  std::optional<BufferedFileWriter> out_;
  bool committed_ = false;
};

}  // namespace vantora
