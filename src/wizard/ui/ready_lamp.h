#pragma once

#include <QColor>
#include <QWidget>

#include "link/indicator.h"

namespace vantora {

// The ready lamp: grey until the link's first ready check paints it; a click asks for a check.
class TReadyLamp : public QWidget, public Indicator {
  Q_OBJECT

 public:
  explicit TReadyLamp(QWidget* parent = nullptr);

  void SetBrushColor(RgbColor color) override;
  QColor Color() const { return color_; }
  QSize sizeHint() const override { return {18, 18}; }

 signals:
  void released();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor color_{Qt::gray};
};

}  // namespace vantora
