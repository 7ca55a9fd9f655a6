/*
 * Turns key presses that carry text, and focus changes, into signals, leaving other keys to the
 * base class.
 */
#include "terminal/ui/terminal_edit.h"

#include <QKeyEvent>

namespace vantora::kestrel {

TerminalEdit::TerminalEdit(QWidget* parent) : QPlainTextEdit(parent) {
  // Blocks edits by the user but not insertions by the program, and lets Tab move the focus on.
  setReadOnly(true);
  setFocusPolicy(Qt::StrongFocus);
  setUndoRedoEnabled(false);
}

void TerminalEdit::keyPressEvent(QKeyEvent* event) {
  // Characters go to the calculator; keys without one (arrows, pages) still scroll.
  if (!event->text().isEmpty()) {
    emit KeyTyped(event->text());
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TerminalEdit::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  emit Entered();
}

void TerminalEdit::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  emit Exited();
}

}  // namespace vantora::kestrel
