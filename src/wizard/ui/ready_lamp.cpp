/*
 * Draws the ready lamp as a round button and puts its state into words for screen readers.
 * SetBrushColor is the way in for a new state: it stores the colour, rewrites the description and
 * schedules a repaint, and paintEvent later draws from the stored colour.
 */
#include "wizard/ui/ready_lamp.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace vantora {
namespace {

// Any colour other than the two named ones reads as not asked yet.
QString StateInWords(RgbColor color) {
  if (color == kReadyGreen) return QStringLiteral("Green: the calculator is ready.");
  if (color == kNotReadyRed) return QStringLiteral("Red: the calculator did not respond.");
  return QStringLiteral("Grey: the calculator has not been asked yet.");
}

}  // namespace

TReadyLamp::TReadyLamp(QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("Ready lamp"));
  setAccessibleDescription(StateInWords({128, 128, 128}) + QStringLiteral(" Press to check again."));
}

void TReadyLamp::SetBrushColor(RgbColor color) {
  color_ = QColor(color.red, color.green, color.blue);
  setAccessibleDescription(StateInWords(color) + QStringLiteral(" Press to check again."));
  update();
}

void TReadyLamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(color_);
  // The inset leaves room for the focus frame: in the 18 by 18 widget the ellipse's rectangle
  // starts at (2, 2) and measures 13 by 13.
  painter.drawEllipse(rect().adjusted(2, 2, -3, -3));
}

void TReadyLamp::keyPressEvent(QKeyEvent* event) {
  // Enter asks too, as Space does: the lamp is a button, not the window's way forward.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

}  // namespace vantora
