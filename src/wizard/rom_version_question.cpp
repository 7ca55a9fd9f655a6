/*
 * Asks the person whether a backup made on another ROM version is to be sent all the same. The
 * wording comes from a free function, so it can be had without opening a message box. Only Yes
 * returns true; any other answer counts as a refusal.
 */
#include "wizard/rom_version_question.h"

#include "link/host_services.h"

namespace vantora {

std::string OtherRomVersionQuestionText(const std::string& file_name, const std::string& backup_version,
                                        const std::string& calculator_version) {
  return "The backup \"" + file_name + "\" was made on ROM version " + backup_version +
         ", but the calculator has ROM version " + calculator_version +
         ".\rA backup replaces the calculator's whole memory, and a memory image of another ROM version may not "
         "work on it.\r\rSend it anyway?";
}

bool AskingRomVersionQuestion::SendOtherRomVersion(const std::string& file_name, const std::string& backup_version,
                                                   const std::string& calculator_version) {
  return host_.MessageBox(OtherRomVersionQuestionText(file_name, backup_version, calculator_version),
                          MsgIcon::Warning, MsgButtons::YesNo) == MsgAnswer::Yes;
}

}  // namespace vantora
