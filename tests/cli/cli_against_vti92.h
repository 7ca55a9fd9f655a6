// vantora-cli run as a program against vti92 run as one, on a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace vantora {

class CliAgainstVti92 : public ::testing::Test {
 protected:
  std::string link_path() const { return dir_.path() + "/ti92"; }
  // Settings are read from the scratch folder, so the user's own cannot change a result.
  std::vector<std::string> Env() const { return {"XDG_CONFIG_HOME=" + dir_.path() + "/config"}; }
  void StartVti92(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"--link", link_path()};
    args.insert(args.end(), extra.begin(), extra.end());
    vti92_ = std::make_unique<test::ChildProcess>(VTI92_PATH, args);
    // Waits up to ten seconds for vti92's first line of output. A failed ASSERT leaves only this
    // function; a caller that must stop too wraps the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(vti92_->ReadLine(std::chrono::seconds(10)).has_value()) << vti92_->Err();
  }
  test::ScratchDir dir_;
  std::unique_ptr<test::ChildProcess> vti92_;
};

}  // namespace vantora
