#include "wizard/ui/ready_lamp.h"

#include <QMouseEvent>
#include <QPainter>

namespace vantora {

TReadyLamp::TReadyLamp(QWidget* parent) : QWidget(parent) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
}

void TReadyLamp::SetBrushColor(RgbColor color) {
  color_ = QColor(color.red, color.green, color.blue);
  update();
}

void TReadyLamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(color_);
  painter.drawEllipse(rect().adjusted(1, 1, -2, -2));
}

void TReadyLamp::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit released();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace vantora
