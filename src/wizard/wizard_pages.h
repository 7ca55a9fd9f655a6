#pragma once

#include <string>

namespace vantora {

// The pages of the main window's page area. The index is what task sequences hold and what the
// online help receives.
enum class WizardPage : int {
  Menu = 0,
  ScreenShot = 1,
  Screenshotedit = 2,
  Receive = 3,
  FileSelect = 4,
  ReceiveProgress = 5,
  Receivelocal = 6,
  SaveBackup = 7,
  ConvertTxt = 8,
  Finished = 9,
  FargoVer = 10,
};

inline constexpr int kWizardPageCount = 11;

// The page's hint (its short title) and the heading shown on it.
std::string PageHint(WizardPage page);
std::string PageHeading(WizardPage page);

}  // namespace vantora
