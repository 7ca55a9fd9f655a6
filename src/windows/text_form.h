#pragma once

#include <string>
#include <vector>

#include "files/variable_view.h"
#include "windows/viewer_form.h"

class QPlainTextEdit;

namespace vantora {

// The text viewer window, "Textviewer": a read-only memo ("Memo1") and the viewer menus.
class TTextForm : public TViewerForm {
  Q_OBJECT

 public:
  // Opens at the stored geometry, on top of the others when stored so.
  explicit TTextForm(const ViewerSettings& stored, QWidget* parent = nullptr);

  // Lines and status line of the model; shown or hidden per model.visible.
  void ShowModel(const TextViewer& model);

 protected:
  void SaveAs() override;
  void Copy() override;

 private:
  QPlainTextEdit* memo_ = nullptr;
  std::vector<std::string> lines_;
};

}  // namespace vantora
