#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <string>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace vantora {

// The folder chooser, "Select path": a folder tree ("DirectoryListBox1") above the list
// of mounted file systems ("DriveComboBox1"), "OK" ("OKBtn", the default) and "Cancel"
// ("CancelBtn", also Escape), and an empty status bar ("StatusBar1").
class TPathform : public QDialog {
  Q_OBJECT

 public:
  explicit TPathform(QWidget* parent = nullptr);

  // Shows the dialog modally at `start_folder` (or the nearest folder above it that exists;
  // the home folder when there is none). The chosen folder ending with '/', or nothing
  // when cancelled.
  std::optional<std::string> ChooseFolder(const std::string& start_folder);

  // The folder the tree shows as selected, without a trailing '/' except for the root.
  QString Folder() const;
  // Opens the tree down to `folder` and selects it, and selects its file system.
  void SetFolder(const QString& folder);

 private:
  void FillDrives();
  void SelectDriveOf(const QString& folder);
  void FillChildren(QTreeWidgetItem* item);
  QTreeWidgetItem* ChildNamed(QTreeWidgetItem* item, const QString& name);

  QTreeWidget* tree_ = nullptr;
  QComboBox* drives_ = nullptr;
};

}  // namespace vantora
