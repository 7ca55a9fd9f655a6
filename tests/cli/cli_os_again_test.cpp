// vantora-cli os on a terminal: a transfer that breaks off is offered again, and the second one
// goes to the calculator that now waits for an OS, without a ready check.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_against_vti92.h"
#include "files/file_family.h"
#include "files/flash_file.h"

namespace vantora {
namespace {

using namespace std::chrono_literals;

// vantora-cli with a terminal on its standard input, output and error.
class OnTerminal {
 public:
  OnTerminal(const std::vector<std::string>& args, const std::string& config) {
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(VANTORA_CLI_PATH)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(VANTORA_CLI_PATH, argv.data());
      ::_exit(127);
    }
  }
  ~OnTerminal() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  OnTerminal(const OnTerminal&) = delete;
  OnTerminal& operator=(const OnTerminal&) = delete;

  // Reads until `text` has appeared; false when the program ends or a minute passes first.
  bool WaitFor(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end || !Read()) return false;
    }
    return true;
  }
  void Type(const std::string& text) { ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  // The exit status once the program ends; -1 when it has not ended within a minute.
  int Finish() {
    const auto end = std::chrono::steady_clock::now() + 60s;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) return -1;
      Read();
    }
    while (Read(0)) {
    }
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Output() const { return output_; }

 private:
  // False at the end of the output, or when nothing came within `wait_ms` and that was 0.
  bool Read(int wait_ms = 200) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, wait_ms) <= 0) return wait_ms > 0;
    char buffer[4096];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::string output_;
};

TEST_F(CliAgainstVti92, ABrokenOffOsTransferIsOfferedAgainOnATerminal) {
  StartVti92({"--model", "ti89", "--next-os", "3.10"});
  const std::string file = dir_.path() + "/os.89u";
  std::vector<std::uint8_t> data(200000, 0x5A);
  data[0] = kFlashOsDataStart;
  WriteFlashFile(file, {FlashPart{{"", 3, 10, kFlashDeviceTi89, kFlashOs, 3, 0}, data}});

  OnTerminal cli({"--device", link_path(), "--model", "ti89", "--timeout", "1000", "os", file},
                 dir_.path() + "/config");
  ASSERT_TRUE(cli.WaitFor("Go on? [y/N] ")) << cli.Output();
  // The calculator stops answering as the transfer starts: it breaks off and is offered again,
  // and the calculator's late answers to the first announcement must not confuse the second.
  vti92_->Signal(SIGSTOP);
  cli.Type("y\n");
  const bool offered = cli.WaitFor("Start it again now, without a ready check? Go on? [y/N] ");
  vti92_->Signal(SIGCONT);
  ASSERT_TRUE(offered) << cli.Output();
  cli.Type("y\n");
  EXPECT_EQ(cli.Finish(), 0) << cli.Output();

  const auto version = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--model", "ti89", "version"}, Env());
  EXPECT_NE(version.out.find("OS: 3.10\n"), std::string::npos) << version.out << version.err;
}

}  // namespace
}  // namespace vantora
