#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vantora::test {

// A program started for a test, with its standard output and error captured.
// The destructor kills it if it still runs.
class ChildProcess {
 public:
  // env entries "NAME=value" are added to (or replace in) the test's own environment.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads standard output until a whole line arrives; nullopt on end of file or timeout.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  void Signal(int signal);
  // Waits for the exit and collects what is left of both streams; nullopt on timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }

 private:
  bool Pump(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
  std::size_t line_start_ = 0;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program to its end (or kills it after the timeout, status -1).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A folder under /tmp removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vantora::test
