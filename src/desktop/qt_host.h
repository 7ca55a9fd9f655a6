#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

#include "link/host_services.h"

namespace vantora {

// The clock, sleeps, the event pump and message boxes, the Qt way, for both programs' windows.
class QtHost : public HostServices {
 public:
  // Answers a message box in place of the person; tests set it.
  using Answerer = std::function<MsgAnswer(const std::string& text, MsgIcon icon, MsgButtons buttons)>;

  // Message boxes carry `title`, the program's name.
  explicit QtHost(QString title);

  // Message boxes are centred on this window.
  void SetParent(QWidget* parent) { parent_ = parent; }
  void SetAnswerer(Answerer answerer) { answerer_ = std::move(answerer); }
  // How a message's bytes that are no UTF-8 are read (Vantora: the calculator's names in its
  // character set); Latin-1 without one.
  using TextReader = std::function<std::string(const std::string& text)>;
  void SetTextReader(TextReader reader) { reader_ = std::move(reader); }
  // The answerer every host made from now on starts with: a window asks its first questions
  // while it is being built, before a test could reach its host.
  static void SetStartAnswerer(Answerer answerer);

  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t milliseconds) override;
  void ProcessMessages() override;
  MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override;

  // A Yes/No question that does not hold up the caller: the event loop goes on and `answered`
  // gets the answer when it comes (at once where an answerer is set). One at a time: a new one
  // replaces one still open. DropQuestion closes it unanswered.
  void AskWithoutWaiting(const std::string& text, std::function<void(bool yes)> answered);
  void DropQuestion();

 private:
  QString title_;
  QElapsedTimer clock_;
  QPointer<QWidget> parent_;
  Answerer answerer_;
  TextReader reader_;
  QPointer<QWidget> open_question_;
  QString Shown(const std::string& text) const;
};

// The project's texts are single-byte; the calculator's charset is not UTF-8.
QString Latin1(const std::string& text);
std::string FromLatin1(const QString& text);
// Text that the program shows (file names, names and texts turned from the calculator's set):
// UTF-8; a text that is not UTF-8 is shown byte by byte.
QString DisplayText(const std::string& text);
// Message texts break lines with carriage returns; Qt wants newlines.
QString MessageText(const std::string& text);

}  // namespace vantora
