#pragma once

#include <fstream>
#include <string>

namespace vantora::test {

// Whether umockdev's preload is loaded in this process (umockdev's own check says no here).
inline bool UmockdevPreloaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libumockdev-preload") != std::string::npos) return true;
  }
  return false;
}

}  // namespace vantora::test
