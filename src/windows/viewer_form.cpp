/*
 * Builds the frame that a concrete viewer fills: menus, status panel, stored place and the
 * stay-on-top switch. Menu actions lead to the derived class's SaveAs and Copy, and the model's
 * visible flag reaches the window through FollowVisibility. has_place_ decides whether an offered
 * position still counts. The close path differs from hiding: only a close event emits Closed.
 */
#include "windows/viewer_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QShowEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

namespace vantora {

TViewerForm::TViewerForm(const QString& caption, const QString& save_as_text, const ViewerSettings& stored,
                           QWidget* parent)
    : QMainWindow(parent, Qt::Tool), has_place_(stored.PlaceStored) {
  setWindowTitle(caption);

  QMenu* file_menu = menuBar()->addMenu(QStringLiteral("&File"));
  file_menu->setObjectName(QStringLiteral("File1"));
  stay_on_top_ = file_menu->addAction(QStringLiteral("Stay on top"));
  stay_on_top_->setObjectName(QStringLiteral("Stayontop1"));
  stay_on_top_->setCheckable(true);
  // Set before the connect below, so restoring the stored choice does not run SetStayOnTop on a
  // half-built window.
  stay_on_top_->setChecked(stored.StayOnTop);
  connect(stay_on_top_, &QAction::toggled, this, &TViewerForm::SetStayOnTop);
  QAction* save_as = file_menu->addAction(save_as_text);
  save_as->setObjectName(QStringLiteral("Saveas1"));
  // The lambda makes the virtual call when the action fires, by which time the derived class is
  // complete.
  connect(save_as, &QAction::triggered, this, [this] { SaveAs(); });
  QAction* close_action = file_menu->addAction(QStringLiteral("&Close"));
  close_action->setObjectName(QStringLiteral("Close1"));
  // Escape closes the viewer as it closes a dialog.
  close_action->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(close_action, &QAction::triggered, this, [this] { close(); });

  QMenu* edit_menu = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit_menu->setObjectName(QStringLiteral("Edit1"));
  QAction* copy = edit_menu->addAction(QStringLiteral("&Copy"));
  copy->setObjectName(QStringLiteral("Copy1"));
  connect(copy, &QAction::triggered, this, [this] { Copy(); });

  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  statusBar()->setSizeGripEnabled(true);
  status_ = new QLabel(statusBar());
  status_->setObjectName(QStringLiteral("StatusPanel"));
  statusBar()->addWidget(status_, 1);

  // The flag goes in ahead of move and resize, because changing window flags can lose the place.
  setWindowFlag(Qt::WindowStaysOnTopHint, stored.StayOnTop);
  // The stored size is the person's; it may be smaller than the layout would ask for.
  setMinimumSize(1, 1);
  move(stored.Geometry.Left, stored.Geometry.Top);
  resize(stored.Geometry.Width, stored.Geometry.Height);
}

ViewerSettings TViewerForm::CurrentSettings() const {
  ViewerSettings settings;
  // pos() pairs with move() and width() and height() with resize() in the constructor. Mixing in
  // geometry(), which leaves out the window frame, would shift the window at each restart.
  settings.Geometry.Left = pos().x();
  settings.Geometry.Top = pos().y();
  settings.Geometry.Width = width();
  settings.Geometry.Height = height();
  settings.StayOnTop = stay_on_top_->isChecked();
  return settings;
}

void TViewerForm::OfferPlace(QPoint place) {
  if (!has_place_) move(place);
}

bool TViewerForm::StaysOnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void TViewerForm::SetStatus(const std::string& text) {
  // Names in it are UTF-8, turned from the calculator's set.
  status_->setText(QString::fromStdString(text));
}

// Acts only on a difference, so repeated model updates do not show the window again. hide() sends
// no close event, so a model that hides its viewer does not get Closed back.
void TViewerForm::FollowVisibility(bool visible) {
  if (visible && !isVisible()) show();
  if (!visible && isVisible()) hide();
}

void TViewerForm::ShowError(const QString& message) {
  QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), message);
}

void TViewerForm::showEvent(QShowEvent* event) {
  // From the first showing on, the window's position stands and OfferPlace does nothing.
  has_place_ = true;
  QMainWindow::showEvent(event);
}

void TViewerForm::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) emit Closed();
}

void TViewerForm::SetStayOnTop(bool on) {
  // Changing a window's flags hides it and may drop its place.
  const bool shown = isVisible();
  const QPoint place = pos();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  move(place);
  if (shown) show();
}

}  // namespace vantora
