#pragma once

#include <QString>

namespace vantora {

class TForm1;

// Walks the window through its pages against the demo calculator and saves a PNG of each
// page into `folder` ("00-Menu.png" ... "10-FargoVer.png"), and one of each dialog and window
// it opens ("dialog-SettingsForm.png", "dialog-TextForm.png" ...). Questions are answered
// with No. Returns the number of pictures written.
int SavePageShots(TForm1& form, const QString& folder);

}  // namespace vantora
