#pragma once

#include <QDialog>
#include <string>

class QPushButton;
class QRadioButton;
class QWidget;

namespace vantora {

// Asks whether a Fargo program's libraries go with it. Its answer code: units 1 "&Yes",
// 2 "&No" (also Escape and the close box); tens 1 "always say Yes", 2 "always say No".
// The choice of the radio buttons stays for the next question.
// Object names: "YesBtn", "NoBtn", "AdvancedBtn", "Advanced" (the area below the buttons)
// with "AlwaysYesRadio", "AlwaysNoRadio", "AlwaysAskRadio".
class TFargoInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TFargoInfo(QWidget* parent = nullptr);

  // Shows the dialog modally with `caption` as its caption (an empty one keeps the last).
  int Ask(const std::string& caption);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 public slots:
  // The close box: the code 2, whatever the radio buttons say.
  void reject() override;

 private:
  void Answer(int button_code);
  void ToggleAdvanced();

  QPushButton* yes_ = nullptr;
  QPushButton* no_ = nullptr;
  QWidget* advanced_ = nullptr;
  QRadioButton* always_yes_ = nullptr;
  QRadioButton* always_no_ = nullptr;
};

}  // namespace vantora
