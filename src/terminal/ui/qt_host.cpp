/*
 * Provides time, sleeping, event handling and message boxes through Qt. Message texts pass through
 * MessageText first, and a box's result is reduced to Ok, Yes or No.
 */
#include "terminal/ui/qt_host.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

namespace vantora::kestrel {

QtHost::QtHost() { clock_.start(); }

// Unsigned subtraction stays right across the wrap: from 4294967290 to 4 is 10 milliseconds.
std::uint32_t QtHost::TickCount() {
  // Wraps like a 32-bit tick counter; callers subtract.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(clock_.elapsed()));
}

void QtHost::Sleep(std::uint32_t milliseconds) { QThread::msleep(milliseconds); }

// Handlers run inside this call, so a caller's state may have changed when it returns.
void QtHost::ProcessMessages() { QCoreApplication::processEvents(); }

QString MessageText(const std::string& text) {
  QString result = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

MsgAnswer QtHost::MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) {
  QMessageBox::Icon shown = QMessageBox::NoIcon;
  switch (icon) {
    case MsgIcon::None: shown = QMessageBox::NoIcon; break;
    case MsgIcon::Warning: shown = QMessageBox::Warning; break;
    case MsgIcon::Error: shown = QMessageBox::Critical; break;
    case MsgIcon::Information: shown = QMessageBox::Information; break;
    case MsgIcon::Question: shown = QMessageBox::Question; break;
  }
  const auto choice = buttons == MsgButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
  QMessageBox box(shown, QStringLiteral("Kestrel"), MessageText(text), choice, parent_.data());
  const int answer = box.exec();
  // An Ok box answers Ok however it was closed; with Yes and No, anything but Yes counts as No.
  if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
  return answer == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

}  // namespace vantora::kestrel
