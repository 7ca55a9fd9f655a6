#pragma once

#include <string>

#include "protocol/send_job.h"

namespace vantora {

class HostServices;

std::string OtherRomVersionQuestionText(const std::string& file_name, const std::string& backup_version,
                                        const std::string& calculator_version);

// The window's question before a backup of another ROM version goes: Yes sends it.
class AskingRomVersionQuestion final : public RomVersionQuestion {
 public:
  explicit AskingRomVersionQuestion(HostServices& host) : host_(host) {}
  bool SendOtherRomVersion(const std::string& file_name, const std::string& backup_version,
                           const std::string& calculator_version) override;

 private:
  HostServices& host_;
};

}  // namespace vantora
