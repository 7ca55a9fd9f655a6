// The tests' main: GoogleTest's, with the USB cable's tests run under umockdev's preload, which
// plays the cable's USB device to libusb. Only they get it: the preload changes what a failed
// open() reports (errno), which other tests check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "support/umockdev_preload.h"

namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";
constexpr const char* kRestarted = "VANTORA_TESTS_UNDER_UMOCKDEV";
// Every USB cable test has this in its full name (suite, test or parameter).
constexpr const char* kUsbMark = "Usb";

void AppendTo(const char* name, const std::string& value, char separator) {
  const char* old = std::getenv(name);
  const std::string joined = old != nullptr && *old != '\0' ? std::string(old) + separator + value : value;
  setenv(name, joined.c_str(), 1);
}

// The programs keep files in the per-user folders (settings, the last model found, received
// data). A test that does not point them elsewhere writes into a scratch home of the run's
// own, never into the home of whoever runs the tests.
class ScratchHome {
 public:
  ScratchHome() {
    // A run restarted under the preload takes over its first start's home.
    if (const char* inherited = std::getenv(kScratchHome); inherited != nullptr) {
      root_ = inherited;
      return;
    }
    char pattern[] = "/tmp/vantora-test-home-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    root_ = pattern;
    setenv(kScratchHome, pattern, 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      setenv(name, (root_ / name).c_str(), 1);
    }
  }
  ~ScratchHome() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

 private:
  static constexpr const char* kScratchHome = "VANTORA_TESTS_SCRATCH_HOME";
  std::filesystem::path root_;
};

}  // namespace

int main(int argc, char** argv) {
  // GoogleTest takes its flags out of argv; a restart needs them.
  const std::vector<char*> arguments(argv, argv + argc + 1);
  testing::InitGoogleTest(&argc, argv);
  const ScratchHome home;
  // A listing (the test discovery) names every test, the USB ones too.
  if (!GTEST_FLAG_GET(list_tests) && !vantora::test::UmockdevPreloaded() && std::getenv(kRestarted) == nullptr) {
    std::string filter = GTEST_FLAG_GET(filter);
    const std::string positive = filter.substr(0, filter.find('-'));
    if (positive.find(kUsbMark) != std::string::npos) {
      setenv(kRestarted, "1", 1);
      AppendTo("LD_PRELOAD", kPreload, ':');
      // clang's AddressSanitizer runtime is linked in, so it comes first anyway; the preload
      // only forwards to it.
      AppendTo("ASAN_OPTIONS", "verify_asan_link_order=0", ':');
      execv("/proc/self/exe", arguments.data());
      std::perror("restarting the tests under umockdev's preload");
      return 1;
    }
    filter += filter.find('-') == std::string::npos ? "-*Usb*" : ":*Usb*";
    GTEST_FLAG_SET(filter, filter);
    std::fprintf(stderr, "(The USB cable's tests run only when the filter names them, e.g. --gtest_filter='*%s*'.)\n",
                 kUsbMark);
  }
  return RUN_ALL_TESTS();
}
