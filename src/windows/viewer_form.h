#pragma once

#include <QMainWindow>
#include <QPoint>
#include <string>

#include "wizard/settings.h"

class QAction;
class QLabel;

namespace vantora {

// What the two viewer windows share: a tool window at its stored place, the menus
// "&File" (Stay on top, save, "&Close") and "&Edit" ("&Copy"), and a one-panel status bar.
// Object names: menus "File1", "Edit1"; actions "Stayontop1", "Saveas1", "Close1", "Copy1";
// status bar "StatusBar1" with its panel "StatusPanel".
class TViewerForm : public QMainWindow {
  Q_OBJECT

 public:
  // Geometry and stay-on-top as they are now, for saving at exit.
  ViewerSettings CurrentSettings() const;
  bool StaysOnTop() const;
  // A viewer without a stored place takes the offered one until it is first shown.
  void OfferPlace(QPoint place);

 signals:
  // The person closed the window ("&Close" or the close box); the owner hides its model.
  void Closed();

 protected:
  TViewerForm(const QString& caption, const QString& save_as_text, const ViewerSettings& stored, QWidget* parent);

  void SetStatus(const std::string& text);
  void FollowVisibility(bool visible);
  void ShowError(const QString& message);
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  virtual void SaveAs() = 0;
  virtual void Copy() = 0;

 private:
  void SetStayOnTop(bool on);

  QLabel* status_ = nullptr;
  QAction* stay_on_top_ = nullptr;
  bool has_place_ = false;
};

}  // namespace vantora
