#pragma once

#include <functional>
#include <string>

namespace vantora::test {

// What a body run in a child process returned.
struct ChildOutcome {
  bool ran = false;  // the child started, took its user and finished the body
  std::string text;
};

// Runs `body` in a forked child and hands its text back through a pipe. For limits and signal
// settings that must not touch the test process.
ChildOutcome RunInChild(const std::function<std::string()>& body);

// The same, as the unprivileged user nobody (65534, no groups) when the test runs as root, so
// that permission checks hold there too; otherwise as the test's own user. The files the body
// uses must be reachable for that user (a scratch folder is private to its owner).
ChildOutcome RunUnprivileged(const std::function<std::string()>& body);

// Gives everyone search and read access to `folder`, so that RunUnprivileged's body can reach it.
void OpenForOthers(const std::string& folder);

}  // namespace vantora::test
