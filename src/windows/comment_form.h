#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantora {

// The comment dialog, "Enter a comment!": the headline ("headline"), a one-line field of
// at most 34 characters ("CommentEdit"), "&OK" ("OKBtn", the default) and "&Cancel"
// ("CancelBtn", also Escape).
class TCommentForm : public QDialog {
  Q_OBJECT

 public:
  explicit TCommentForm(QWidget* parent = nullptr);

  // Shows the dialog modally with the headline and the field's first text; the text
  // entered, or "" when it was not confirmed with OK.
  std::string Ask(const std::string& headline, const std::string& initial_text);

 private:
  QLabel* headline_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace vantora
