#pragma once

#include <QFileDialog>
#include <QGuiApplication>
#include <QLatin1String>

namespace vantora {

// The desktop's own file dialog (through a portal on sandboxed desktops) wherever there is a
// desktop; without one, on the offscreen platform the tests use, Qt's own dialog, which they
// can drive.
inline void UseDesktopFileDialog(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog,
                   QGuiApplication::platformName() == QLatin1String("offscreen"));
}

}  // namespace vantora
