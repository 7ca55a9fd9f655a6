#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vantora {

class HostServices;
class TTI92;

// "Calculator": what the calculator tells of itself (model, OS, boot code, hardware, batteries,
// clock), asked each time the dialog opens and on "Refresh", and a button that sets its clock to
// this computer's time.
class TCalcDetailsForm : public QDialog {
  Q_OBJECT

 public:
  TCalcDetailsForm(TTI92& link, HostServices& host, QWidget* parent = nullptr);

  // Asks the calculator and shows what it said, or why it did not.
  void Refresh();
  void SetClockClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TTI92& link_;
  HostServices& host_;
  QTreeWidget* list_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* set_clock_ = nullptr;
};

}  // namespace vantora
