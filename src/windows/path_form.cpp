/*
 * Lets the user pick a folder from a tree that is read from disk piece by piece. ChooseFolder()
 * starts a new tree at "/", fills the drive list and has SetFolder() walk down to the start
 * folder, one path part at a time. Each item carries its full path and a mark that tells whether
 * its subfolders have been listed, and FillChildren() lists them on first need. The tree's current
 * item is the one source of the result; the drive list follows it, and choosing a drive moves the
 * tree.
 */
#include "windows/path_form.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vantora {
namespace {

// Data kept on each tree item: its full path, and whether FillChildren() has already listed it.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

QTreeWidgetItem* FolderItem(const QString& text, const QString& path) {
  auto* item = new QTreeWidgetItem(QStringList{text});
  item->setData(0, kPathRole, path);
  item->setData(0, kFilledRole, false);
  // The item has no children yet, so the arrow must be forced. Without it the user could not open
  // the folder and so trigger the listing.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

// The folder itself when it exists, else the nearest one above it.
QString ExistingFolder(const QString& folder) {
  if (folder.isEmpty()) return QDir::homePath();
  QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // Climbs until a folder is found: for "/home/x/gone/sub" with only "/home/x" present, it takes
  // two steps. A path that is its own parent is the top, which ends the loop.
  while (!QFileInfo(path).isDir()) {
    const QString parent = QFileInfo(path).path();
    if (parent == path) return QDir::homePath();
    path = parent;
  }
  return path;
}

}  // namespace

TPathform::TPathform(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Pathform"));
  setWindowTitle(QStringLiteral("Select path"));

  auto* heading = new QLabel(QStringLiteral("Select path"), this);
  heading->setObjectName(QStringLiteral("Heading"));

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("DirectoryListBox1"));
  tree_->setColumnCount(1);
  tree_->header()->hide();
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setAccessibleName(QStringLiteral("Folders"));
  tree_->setAccessibleDescription(QStringLiteral("Choose a folder; Right opens one, Left closes it"));
  heading->setBuddy(tree_);
  connect(tree_, &QTreeWidget::itemExpanded, this, &TPathform::FillChildren);

  drives_ = new QComboBox(this);
  drives_->setObjectName(QStringLiteral("DriveComboBox1"));
  drives_->setAccessibleName(QStringLiteral("Drive"));
  drives_->setAccessibleDescription(QStringLiteral("The mounted file systems; choosing one shows its top folder"));
  // The activated signal comes only from the user's choice, not from setCurrentIndex(), so
  // SelectDriveOf() does not call back into SetFolder().
  connect(drives_, &QComboBox::activated, this,
          [this](int index) { SetFolder(drives_->itemData(index).toString()); });

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));

  auto* left = new QVBoxLayout;
  left->addWidget(heading);
  left->addWidget(tree_, 1);
  left->addWidget(drives_);
  auto* right = new QVBoxLayout;
  right->addWidget(ok);
  right->addWidget(cancel);
  right->addStretch(1);
  auto* body = new QHBoxLayout;
  body->addLayout(left, 1);
  body->addLayout(right);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(status);
  resize(420, 360);
}

std::optional<std::string> TPathform::ChooseFolder(const std::string& start_folder) {
  // Folders are read afresh at each opening, so ones made since the last show up.
  tree_->clear();
  tree_->addTopLevelItem(FolderItem(QStringLiteral("/"), QStringLiteral("/")));
  // Must come before SetFolder(), which looks for the matching file system among these entries.
  FillDrives();
  SetFolder(QString::fromStdString(start_folder));
  tree_->setFocus();
  if (exec() != QDialog::Accepted) return std::nullopt;
  const QString folder = Folder();
  if (folder.isEmpty()) return std::nullopt;
  std::string chosen = folder.toStdString();
  // The root already ends with a slash and stays "/", while "/home/x" becomes "/home/x/". The
  // check for an empty folder above makes back() valid.
  if (chosen.back() != '/') chosen += '/';
  return chosen;
}

QString TPathform::Folder() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  return item != nullptr ? item->data(0, kPathRole).toString() : QString();
}

void TPathform::SetFolder(const QString& folder) {
  const QString path = ExistingFolder(folder);
  // The tree is still empty when this is called before the first ChooseFolder().
  if (tree_->topLevelItemCount() == 0) tree_->addTopLevelItem(FolderItem(QStringLiteral("/"), QStringLiteral("/")));
  QTreeWidgetItem* item = tree_->topLevelItem(0);
  // "/home/x" gives the parts "home" and "x". The root gives none, so the loop is skipped and the
  // top item is selected.
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    item->setExpanded(true);
    QTreeWidgetItem* child = ChildNamed(item, part);
    // A folder the listing does not show (no permission to read its parent): stop above it.
    if (child == nullptr) break;
    item = child;
  }
  tree_->setCurrentItem(item);
  tree_->scrollToItem(item);
  // Uses the path of the item reached, not the one asked for, as the walk may have stopped higher
  // up.
  SelectDriveOf(item->data(0, kPathRole).toString());
}

void TPathform::FillDrives() {
  drives_->clear();
  QStringList roots{QStringLiteral("/")};
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir()) roots.append(volume.rootPath());
  }
  // "/" was put in by hand and can be among the mounted volumes too.
  roots.removeDuplicates();
  std::sort(roots.begin(), roots.end());
  for (const QString& root : roots) drives_->addItem(root, root);
}

void TPathform::SelectDriveOf(const QString& folder) {
  // The deepest mount point that holds the folder.
  int best = -1;
  // Starts below any real length, so the first match is taken. For "/home/x" with "/" and "/home"
  // mounted, length 5 beats length 1 and "/home" is chosen.
  qsizetype best_length = -1;
  for (int i = 0; i < drives_->count(); ++i) {
    const QString root = drives_->itemData(i).toString();
    // The added slash keeps "/mnt/usb" from claiming "/mnt/usb2". The root needs its own test,
    // because adding a slash to it would give "//".
    const bool holds = root == QStringLiteral("/") || folder == root || folder.startsWith(root + QLatin1Char('/'));
    if (holds && root.size() > best_length) {
      best = i;
      best_length = root.size();
    }
  }
  if (best >= 0) drives_->setCurrentIndex(best);
}

// Runs once for each item, from the expand signal or from ChildNamed(), whichever comes first. The
// mark keeps a second call from adding the same folders again.
void TPathform::FillChildren(QTreeWidgetItem* item) {
  if (item->data(0, kFilledRole).toBool()) return;
  item->setData(0, kFilledRole, true);
  const QString path = item->data(0, kPathRole).toString();
  const QDir folder(path);
  // Dot-folders stay out of the way; one on the way to the start folder is added by ChildNamed.
  const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names) {
    item->addChild(FolderItem(name, path == QStringLiteral("/") ? path + name : path + QLatin1Char('/') + name));
  }
  // Takes back the forced arrow once the listing has turned out empty.
  if (names.isEmpty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Lists the item first, then looks for an exact name. Only a dot-folder that exists is added on
// top of the listing, after the sorted names, and a later call finds it in the loop. For other
// names the result is null, which ends the walk in SetFolder().
QTreeWidgetItem* TPathform::ChildNamed(QTreeWidgetItem* item, const QString& name) {
  FillChildren(item);
  for (int i = 0; i < item->childCount(); ++i) {
    if (item->child(i)->text(0) == name) return item->child(i);
  }
  const QString path = item->data(0, kPathRole).toString();
  const QString child_path = path == QStringLiteral("/") ? path + name : path + QLatin1Char('/') + name;
  if (!name.startsWith(QLatin1Char('.')) || !QFileInfo(child_path).isDir()) return nullptr;
  // A hidden folder the dialog starts in (or below) is shown after all.
  auto* child = FolderItem(name, child_path);
  item->addChild(child);
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return child;
}

}  // namespace vantora
