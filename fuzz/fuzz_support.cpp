/*
 * Cuts a fuzz input into fields, lets the simulated host press abort or answer boxes, and gives
 * the targets real files to work on. An InputReader holds one position that each read moves
 * forward, so the order of reads is the input format and the seeds have to follow it.
 * WriteScratchFile goes through ScratchFolder, whose first call makes the folder; a static object
 * removes it at normal exit. Failures to make the folder or write a file are thrown as
 * std::system_error.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace vantora::fuzz {

std::uint8_t InputReader::Byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }

std::uint16_t InputReader::Word() {
  // The low byte needs its own statement: the operands of | have no fixed order, so two Byte()
  // calls in one expression could swap. Input 34 12 gives 0x1234.
  const std::uint8_t low = Byte();
  return static_cast<std::uint16_t>(low | (Byte() << 8));
}

std::span<const std::uint8_t> InputReader::Take(std::size_t count) {
  // at_ never passes the size, so the subtraction cannot wrap.
  const std::size_t n = std::min(count, bytes_.size() - at_);
  const auto part = bytes_.subspan(at_, n);
  at_ += n;
  return part;
}

std::span<const std::uint8_t> InputReader::Rest() { return Take(bytes_.size() - at_); }

void VirtualHost::ProcessMessages() {
  ++pumps_;
  if (abort_flag != nullptr && abort_on_pump != 0 && pumps_ == abort_on_pump) *abort_flag = true;
}

MsgAnswer VirtualHost::MessageBox(const std::string&, MsgIcon, MsgButtons buttons) {
  ++messages;
  return buttons == MsgButtons::YesNo ? yes_no_answer : MsgAnswer::Ok;
}

void Trace(int exchange, const std::string& outcome, std::size_t bytes_sent, std::size_t input_size) {
  static const bool on = std::getenv("VANTORA_FUZZ_TRACE") != nullptr;
  if (on) {
    std::fprintf(stderr, "exchange %d: %s (calculator sent %zu bytes of an input of %zu)\n", exchange,
                 outcome.c_str(), bytes_sent, input_size);
  }
}

namespace {
class Scratch {
 public:
  Scratch() {
    // A fixed folder keeps a seeded run repeatable: the paths that reach the code under test
    // (and the comparisons the fuzzer learns from) are the same every time.
    if (const char* fixed = std::getenv("VANTORA_FUZZ_SCRATCH"); fixed != nullptr && *fixed != '\0') {
      path_ = fixed;
      // Everything in the named folder is deleted here and again at exit, so the variable must not
      // point at files worth keeping.
      std::filesystem::remove_all(path_);
      std::filesystem::create_directories(path_);
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "vantora-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};
}  // namespace

const std::filesystem::path& ScratchFolder() {
  static const Scratch scratch;
  return scratch.Path();
}

std::filesystem::path WriteScratchFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path path = ScratchFolder() / name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
  std::size_t done = 0;
  // write may take fewer bytes than offered, so each round goes on from where the last one
  // stopped.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      throw std::system_error(errno, std::generic_category(), path.string());
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return path;
}

}  // namespace vantora::fuzz
