#pragma once

#include <QWidget>
#include <optional>

#include "protocol/remote_keypad.h"
#include "protocol/ti92_keyboard.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vantora {

class HostServices;
class TTI92;

// The key identity the keypad knows for a Qt key; None for keys it has no name for.
VirtualKey VirtualKeyFor(int qt_key);
// The character a key press types, as the keypad takes it: control characters for Escape,
// Backspace, Enter, Tab and Ctrl with a letter; nothing for keys without a character (the
// arrows, Delete...) or with Alt held.
std::optional<std::uint8_t> TypedCharacter(const QKeyEvent& event);

// The remote keypad window "Remote": always on top, a heading, the instructions ("Memo1")
// and "statuslabel". Every key pressed while it has the focus goes to the calculator.
class TRemote : public QWidget, private RemoteKeypadView {
  Q_OBJECT

 public:
  TRemote(TTI92& link, HostServices& host, QWidget* parent = nullptr);

  const RemoteKeypad& Keypad() const { return keypad_; }

 protected:
  // Sees every key before anything else in the window does.
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void SetStatusText(const std::string& text) override;
  void HideWindow() override;
  void KeyRefused(std::uint16_t code) override;
  // The TI-92's keys as buttons, for keys that have no PC key; the window keeps the focus.
  void AddKeyboard(QVBoxLayout* layout);
  void KeyButtonClicked(const Ti92Key& key);

  TtiKeyLink link_;
  RemoteKeypad keypad_;
  QLabel* status_ = nullptr;
  QPushButton* second_ = nullptr;
  QPushButton* diamond_ = nullptr;
  QPushButton* shift_ = nullptr;
};

}  // namespace vantora
