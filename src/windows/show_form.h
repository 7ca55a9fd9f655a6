#pragma once

#include <QDialog>

#include "files/file_list.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantora {

// The show-files dialog, "Show..": which files the file page lists. Check boxes "ShowTI92",
// "ShowText", "ShowFargo1", "ShowFargo2"; "&Advanced"/"&Easy" ("AdvancedBtn") shows or hides
// the extension field "ExtText"; "&Ok" ("OkBtn"). Its state stays between openings.
class TShowForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kEasyHeight = 183;
  static constexpr int kAdvancedHeight = 252;

  explicit TShowForm(const FileListSettings& stored, QWidget* parent = nullptr);

  // Shows the dialog modally; however it is closed, the result is what it then holds.
  FileListSettings Execute();
  // What the dialog holds.
  FileListSettings Current() const;

 private:
  void TypeBoxClick();
  void AdvancedBtnClick();

  QCheckBox* ti92_ = nullptr;
  QCheckBox* text_ = nullptr;
  QCheckBox* fargo1_ = nullptr;
  QCheckBox* fargo2_ = nullptr;
  QPushButton* advanced_ = nullptr;
  QLabel* ext_label_ = nullptr;
  QLineEdit* ext_text_ = nullptr;
};

}  // namespace vantora
