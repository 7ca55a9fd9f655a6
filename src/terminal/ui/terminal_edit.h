#pragma once

#include <QPlainTextEdit>

namespace vantora::kestrel {

// The terminal area: shows text, never edits it; typed characters and focus changes
// go to the window.
class TerminalEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TerminalEdit(QWidget* parent = nullptr);

 signals:
  void KeyTyped(const QString& text);
  void Entered();
  void Exited();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace vantora::kestrel
