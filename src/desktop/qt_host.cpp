/*
 * Puts the host services on Qt: time, sleeping, event handling and questions to the person, plus
 * the conversions between byte strings and QString. A question goes to the answerer if one is set
 * and opens no window then; otherwise a QMessageBox shows the text after Shown has passed it
 * through the reader and MessageText. MessageBox blocks until the answer, while AskWithoutWaiting
 * returns and keeps its box in open_question_ for DropQuestion.
 */
#include "desktop/qt_host.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStringDecoder>
#include <QThread>

#include <utility>

namespace vantora {

namespace {

QtHost::Answerer& StartAnswerer() {
  // Built on first use, so it exists whenever a host is made. Each host copies it in its
  // constructor; a later SetStartAnswerer does not reach hosts already made.
  static QtHost::Answerer answerer;
  return answerer;
}

}  // namespace

QtHost::QtHost(QString title) : title_(std::move(title)), answerer_(StartAnswerer()) { clock_.start(); }

void QtHost::SetStartAnswerer(Answerer answerer) { StartAnswerer() = std::move(answerer); }

// The low 32 bits of the elapsed milliseconds, which start over after about 49.7 days. Unsigned
// subtraction still holds across that point: from 0xFFFFFFF0 to 0x10 is 32 ms.
std::uint32_t QtHost::TickCount() {
  // Wraps like a 32-bit tick counter; callers subtract.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(clock_.elapsed()));
}

void QtHost::Sleep(std::uint32_t milliseconds) { QThread::msleep(milliseconds); }

void QtHost::ProcessMessages() { QCoreApplication::processEvents(); }

QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromLatin1(const QString& text) { return text.toLatin1().toStdString(); }

QString DisplayText(const std::string& text) {
  // Stateless makes a sequence cut off at the end count as an error too, so the whole text falls
  // back to Latin-1: the lone byte E9 shows as é.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  return utf8.hasError() ? Latin1(text) : decoded;
}

QString MessageText(const std::string& text) {
  // Messages name files and calculator names in UTF-8.
  QString result = DisplayText(text);
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

QString QtHost::Shown(const std::string& text) const { return MessageText(reader_ ? reader_(text) : text); }

MsgAnswer QtHost::MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) {
  if (answerer_) return answerer_(text, icon, buttons);
  QMessageBox::Icon shown = QMessageBox::NoIcon;
  switch (icon) {
    case MsgIcon::None: shown = QMessageBox::NoIcon; break;
    case MsgIcon::Warning: shown = QMessageBox::Warning; break;
    case MsgIcon::Error: shown = QMessageBox::Critical; break;
    case MsgIcon::Information: shown = QMessageBox::Information; break;
    case MsgIcon::Question: shown = QMessageBox::Question; break;
  }
  const auto choice = buttons == MsgButtons::Ok ? QMessageBox::Ok : QMessageBox::Yes | QMessageBox::No;
  QMessageBox box(shown, title_, Shown(text), choice, parent_.data());
  if (buttons == MsgButtons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
  const int answer = box.exec();
  if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
  // Anything but Yes counts as No, also when the box is dismissed.
  return answer == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

void QtHost::AskWithoutWaiting(const std::string& text, std::function<void(bool yes)> answered) {
  DropQuestion();
  if (answerer_) {
    answered(answerer_(text, MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Question, title_, Shown(text), QMessageBox::Yes | QMessageBox::No,
                              parent_.data());
  // The box frees itself once closed; open_question_ is a QPointer and turns null with it, so a
  // later DropQuestion finds nothing to close.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setDefaultButton(QMessageBox::No);
  QObject::connect(box, &QMessageBox::finished, box, [answered = std::move(answered)](int result) {
    answered(result == QMessageBox::Yes);
  });
  open_question_ = box;
  box->open();
}

void QtHost::DropQuestion() {
  // Closed without an answer: `finished` is not to count as one.
  if (open_question_) {
    open_question_->disconnect();
    open_question_->close();
  }
  open_question_.clear();
}

}  // namespace vantora
