/*
 * Wraps descriptors, buffered writing, reading, and the replacement of a file in one step.
 * ReplacingFileWriter resolves its target, creates a hidden file beside it and lends out a
 * BufferedFileWriter for the content; Commit then syncs, closes, checks the target again and
 * renames. Until that rename the target is untouched, and without it the destructor removes the
 * hidden file. Write errors travel as error numbers up to BufferedFileWriter, which throws them
 * together with the path it was given.
 */
#include "files/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <limits>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "files/file_errors.h"
#include "files/replaceable_target.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferLimit = 64 * 1024;

// Writes all of `bytes`; returns the error number of a failed write, 0 when all went out.
int WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t count) {
  // One write may take only part of the bytes, so the loop moves on by what was accepted and
  // starts again after a signal.
  while (count > 0) {
    const ssize_t written = ::write(descriptor, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a write that accepts nothing would loop forever.
    if (written == 0) return EIO;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return 0;
}

std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  // The bounds are inclusive and sizeof counts the closing zero: 62 characters make 63, so the
  // last index is 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string suffix(8, 'x');
  for (char& c : suffix) c = kAlphabet[pick(device)];
  return suffix;
}

}  // namespace

fs::path ReplaceableTarget(const fs::path& target) {
  ReplaceableCheck check = CheckReplaceable(target);
  if (!check.why_not.empty()) {
    throw EFCreateError("Cannot create file \"" + target.string() + "\": " + check.why_not);
  }
  return std::move(check.target);
}

void CheckReplaceableTarget(const fs::path& target) { ReplaceableTarget(target); }

FileHandle::~FileHandle() { Close(); }

FileHandle::FileHandle(FileHandle&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Moving a handle onto itself would otherwise close the descriptor it is meant to keep.
  if (this != &other) {
    Close();
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
  }
  return *this;
}

int FileHandle::Close() {
  if (descriptor_ < 0) return 0;
  const int result = ::close(descriptor_);
  // Makes a second Close harmless; the system may by then have given the same number to another
  // file.
  descriptor_ = -1;
  // The descriptor is gone even when close reports EINTR; do not retry.
  return result == 0 || errno == EINTR ? 0 : errno;
}

FileHandle OpenForWriting(const fs::path& path, int flags, unsigned mode) {
  const int descriptor = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
  if (descriptor < 0) throw CreateError(path, errno);
  return FileHandle(descriptor);
}

BufferedFileWriter::BufferedFileWriter(fs::path path, FileHandle handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

BufferedFileWriter::~BufferedFileWriter() {
  if (!handle_.IsOpen()) return;
  // A destructor must not throw, so the result of WriteAll is dropped. Whoever needs to know about
  // a failure calls Close first.
  if (!buffer_.empty()) WriteAll(handle_.Get(), buffer_.data(), buffer_.size());
  handle_.Close();
}

void BufferedFileWriter::Write(std::uint8_t byte) {
  if (!handle_.IsOpen()) throw WriteError(path_, EBADF);
  buffer_.push_back(byte);
  // The limit is a threshold and not a cap: a larger span is buffered whole and then written in
  // one go.
  if (buffer_.size() >= kBufferLimit) Flush();
}

void BufferedFileWriter::Write(std::span<const std::uint8_t> bytes) {
  if (!handle_.IsOpen()) throw WriteError(path_, EBADF);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  if (buffer_.size() >= kBufferLimit) Flush();
}

void BufferedFileWriter::Flush() {
  if (!handle_.IsOpen()) throw WriteError(path_, EBADF);
  if (buffer_.empty()) return;
  const int error = WriteAll(handle_.Get(), buffer_.data(), buffer_.size());
  // Emptied even after a failure, so that neither a later Flush nor the destructor sends bytes
  // again that may have gone out in part.
  buffer_.clear();
  if (error != 0) throw WriteError(path_, error);
}

void BufferedFileWriter::Sync() {
  Flush();
  while (::fsync(handle_.Get()) != 0) {
    if (errno != EINTR) throw WriteError(path_, errno);
  }
}

void BufferedFileWriter::Close() {
  if (!handle_.IsOpen()) return;
  try {
    Flush();
  } catch (...) {
    // The descriptor is released before the error goes on, so the destructor finds nothing left to
    // do.
    Abandon();
    throw;
  }
  // Some file systems report a failed write only at this point, so the result of close counts as
  // well.
  if (const int error = handle_.Close(); error != 0) throw WriteError(path_, error);
}

void BufferedFileWriter::Abandon() noexcept {
  buffer_.clear();
  handle_.Close();
}

std::optional<std::vector<std::uint8_t>> ReadToEnd(const FileHandle& handle, const fs::path& path,
                                                   std::size_t limit) {
  std::vector<std::uint8_t> content;
  std::array<std::uint8_t, 64 * 1024> chunk{};
  for (;;) {
    const ssize_t got = ::read(handle.Get(), chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ReadError(path, errno);
    }
    if (got == 0) break;
    // Subtracting cannot wrap, because `content` never grows past `limit`. With a limit of 100 and
    // 90 bytes read, 10 more are accepted and 11 give nothing.
    if (static_cast<std::size_t>(got) > limit - content.size()) return std::nullopt;
    content.insert(content.end(), chunk.begin(), chunk.begin() + got);
  }
  return content;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& path) {
  FileHandle handle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!handle.IsOpen()) {
    if (errno == ENOENT) return std::nullopt;
    throw OpenError(path, errno);
  }
  return ReadToEnd(handle, path, std::numeric_limits<std::size_t>::max());
}

ReplacingFileWriter::ReplacingFileWriter(const fs::path& target)
    : requested_(target), target_(ReplaceableTarget(target)) {
  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0;

  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  FileHandle handle;
  // Starts as EEXIST to enter the loop. Only a name already taken leads to another try; any other
  // error, or 100 taken names in a row, is thrown below.
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    // It has to be in the target's own folder, because rename cannot cross file systems.
    working_ = folder / ("." + target_.filename().string() + "." + RandomSuffix() + ".part");
    // 0666 lets the umask decide, as for any new file.
    const int descriptor = ::open(working_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      handle = FileHandle(descriptor);
      error = 0;
    } else {
      error = errno;
    }
  }
  if (error != 0) throw CreateError(target, error);
  // A replaced file keeps its permissions.
  if (exists) ::fchmod(handle.Get(), existing.st_mode & 07777);
  // Errors name the file the person asked for, not the hidden one beside it.
  out_.emplace(requested_, std::move(handle));
}

ReplacingFileWriter::~ReplacingFileWriter() {
  if (committed_) return;
  out_->Abandon();
  ::unlink(working_.c_str());
}

void ReplacingFileWriter::Commit() {
  // The content must be on the medium before the name points to it, or a crash could leave an
  // incomplete file under the target's name.
  out_->Sync();
  out_->Close();
  // Something may have taken the name while the file was built.
  CheckReplaceableTarget(target_);
  if (::rename(working_.c_str(), target_.c_str()) != 0) throw CreateError(requested_, errno);
  // From here on the hidden name no longer exists, and the destructor must not try to remove it.
  committed_ = true;
  // Make the new name itself durable; a failure here no longer endangers the data.
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  FileHandle directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.IsOpen()) ::fsync(directory.Get());
}

}  // namespace vantora
