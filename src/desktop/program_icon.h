#pragma once

#include <QGuiApplication>
#include <QIcon>
#include <QString>

namespace vantora {

// The program's icon: the desktop theme's where the program is installed, else the picture in
// the shipped data folder (the build tree). The SVG is read by Qt's SVG plugin.
inline QIcon ProgramIcon(const QString& name, const QString& shared_data_folder) {
  return QIcon::fromTheme(name,
                          QIcon(shared_data_folder + QStringLiteral("/icons/hicolor/scalable/apps/") + name +
                                QStringLiteral(".svg")));
}

// Every window of the run carries the icon; the desktop file name lets a Wayland desktop match
// the windows to the menu entry and its icon.
inline void UseProgramIcon(const QString& name, const QString& shared_data_folder) {
  QGuiApplication::setWindowIcon(ProgramIcon(name, shared_data_folder));
  QGuiApplication::setDesktopFileName(name);
}

}  // namespace vantora
