#pragma once

#include "files/mono_picture.h"
#include "files/variable_view.h"
#include "windows/viewer_form.h"

class QLabel;

namespace vantora {

// The picture viewer window, "Pictureviewer": the image ("Image1") at its own size in the
// top left corner, and the viewer menus.
class TPictureForm : public TViewerForm {
  Q_OBJECT

 public:
  // Opens at the stored geometry, on top of the others when stored so.
  explicit TPictureForm(const ViewerSettings& stored, QWidget* parent = nullptr);

  // Image and status line of the model; shown or hidden per model.visible.
  void ShowModel(const PictureViewer& model);

 protected:
  void SaveAs() override;
  void Copy() override;

 private:
  QLabel* image_ = nullptr;
  MonoPicture picture_;
};

}  // namespace vantora
