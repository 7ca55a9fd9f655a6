#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include "link/host_services.h"

namespace vantora::kestrel {

// The clock, sleeps, the event pump and message boxes, the Qt way.
class QtHost : public HostServices {
 public:
  QtHost();

  // Message boxes are centred on this window.
  void SetParent(QWidget* parent) { parent_ = parent; }

  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t milliseconds) override;
  void ProcessMessages() override;
  MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override;

 private:
  QElapsedTimer clock_;
  QPointer<QWidget> parent_;
};

// Message texts break lines with carriage returns; Qt wants newlines.
QString MessageText(const std::string& text);

}  // namespace vantora::kestrel
