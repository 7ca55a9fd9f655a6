/*
 * Runs a body in a forked child and carries its text back over a pipe: the child writes and exits,
 * the parent reads to end of file and then collects the exit status. Both entry points share one
 * helper and differ only in whether a root child gives up its identity first.
 */
#include "support/unprivileged.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <exception>

#include "support/write_all.h"

namespace vantora::test {
namespace {

constexpr uid_t kNobody = 65534;

ChildOutcome RunForked(const std::function<std::string()>& body, bool drop_privileges) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return {};
  }
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // Groups first: once the user id is gone, so is the right to change them.
    if (drop_privileges && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(3);
    }
    std::string text;
    try {
      text = body();
    } catch (const std::exception& error) {
      text = std::string("exception: ") + error.what();
    }
    _exit(WriteAll(pipe_fds[1], text) ? 0 : 4);
  }
  ::close(pipe_fds[1]);
  // The pipe is drained before waitpid: a child with more text than the pipe holds would block in
  // write and never exit.
  std::string text;
  std::array<char, 512> buffer{};
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit codes 3 and 4 and death by a signal all give false; a caught std::exception still exits
  // 0.
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, text};
}

}  // namespace

ChildOutcome RunInChild(const std::function<std::string()>& body) { return RunForked(body, false); }

ChildOutcome RunUnprivileged(const std::function<std::string()>& body) { return RunForked(body, true); }

void OpenForOthers(const std::string& folder) { ::chmod(folder.c_str(), 0755); }

}  // namespace vantora::test
