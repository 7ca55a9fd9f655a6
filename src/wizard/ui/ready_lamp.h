#pragma once

#include <QAbstractButton>
#include <QColor>

#include "link/indicator.h"

namespace vantora {

// The ready lamp: grey until the link's first ready check paints it; a click, Space or Enter
// asks for a check. A button, so that the keyboard and screen readers reach it as one; its
// description says in words what the colour shows.
class TReadyLamp : public QAbstractButton, public Indicator {
  Q_OBJECT

 public:
  explicit TReadyLamp(QWidget* parent = nullptr);

  void SetBrushColor(RgbColor color) override;
  QColor Color() const { return color_; }
  QSize sizeHint() const override { return {18, 18}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QColor color_{Qt::gray};
};

}  // namespace vantora
