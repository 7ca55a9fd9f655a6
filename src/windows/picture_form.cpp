/*
 * Shows a picture model in a viewer window and lets the user save or copy it. ShowModel() keeps
 * its own copy of the picture, and SaveAs() and Copy() work from that copy rather than from what
 * the label displays.
 */
#include "windows/picture_form.h"

#include <QFileDialog>
#include <QLabel>
#include <QPixmap>

#include "desktop/desktop_file_dialog.h"
#include "windows/picture_image.h"

namespace vantora {

TPictureForm::TPictureForm(const ViewerSettings& stored, QWidget* parent)
    : TViewerForm(QString::fromLatin1(PictureViewer::kCaption), QStringLiteral("Save as.."), stored, parent) {
  setObjectName(QStringLiteral("PictureForm"));
  image_ = new QLabel(this);
  image_->setObjectName(QStringLiteral("Image1"));
  image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image_->setAccessibleName(QStringLiteral("Picture"));
  // An explicit minimum overrides the label's own, which follows its pixmap, so a large picture
  // does not stop the window from being made smaller.
  image_->setMinimumSize(1, 1);
  setCentralWidget(image_);
  SetStatus(PictureViewer{}.status);
}

void TPictureForm::ShowModel(const PictureViewer& model) {
  picture_ = model.image;
  const QImage image = ToQImage(picture_);
  // A picture without width or height converts to a null image, and the previous one must then go.
  if (image.isNull()) {
    image_->clear();
  } else {
    image_->setPixmap(QPixmap::fromImage(image));
  }
  SetStatus(model.status);
  FollowVisibility(model.visible);
}

void TPictureForm::SaveAs() {
  QFileDialog dialog(this, QStringLiteral("Save screenshot as.."));
  dialog.setObjectName(QStringLiteral("SaveDialog2"));
  UseDesktopFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Added when the user types a name without an extension.
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  dialog.setNameFilter(QStringLiteral("Bitmaps (*.bmp)"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().constFirst();
  if (!SaveBmp(picture_, file)) ShowError(QStringLiteral("Cannot create file \"%1\"").arg(file));
}

void TPictureForm::Copy() { CopyToClipboard(picture_); }

}  // namespace vantora
