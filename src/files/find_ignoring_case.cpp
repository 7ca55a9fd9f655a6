/*
 * Finds a file by name, trying the exact spelling first and scanning the folder only when that
 * fails.
 */
#include "files/find_ignoring_case.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace vantora {

namespace {

bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && !error;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          const std::string& name) {
  const auto exact = folder / name;
  if (IsFile(exact)) return exact;
  std::vector<std::filesystem::path> matches;
  std::error_code error;
  // The iterator needs "." for the current directory, but matches are built from the caller's
  // `folder`, so an empty one still gives a bare file name.
  const auto listed = folder.empty() ? std::filesystem::path(".") : folder;
  for (std::filesystem::directory_iterator it(listed, error), end; !error && it != end; it.increment(error)) {
    if (SameIgnoringAsciiCase(it->path().filename().string(), name) && IsFile(it->path())) {
      matches.push_back(folder / it->path().filename());
    }
  }
  if (matches.empty()) return std::nullopt;
  // Directory order is unspecified, so the smallest path is taken: of A.TXT and a.TXT, the
  // upper-case A.TXT wins.
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace vantora
