// The tests' main: GoogleTest's, with the USB cable's tests run under umockdev's preload, which
// plays the cable's USB device to libusb. Only they get it: the preload changes what a failed
// open() reports (errno), which other tests check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
  // GoogleTest takes its flags out of argv; a restart needs them.
  const std::vector<char*> arguments(argv, argv + argc + 1);
  testing::InitGoogleTest(&argc, argv);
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
