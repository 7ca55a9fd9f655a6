#pragma once

#include <string>

#include "protocol/send_job.h"

namespace vantora::test {

// Answers the send job's question about Fargo libraries with "no" every time.
class NoLibraries final : public LibraryQuestion {
 public:
  int AskFargoLibraries(const std::string& /*caption*/) override { return 2; }
};

}  // namespace vantora::test
