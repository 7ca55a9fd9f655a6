#pragma once

#include <QWidget>
#include <optional>

#include "protocol/remote_keypad.h"
#include "protocol/ti92_keyboard.h"

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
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

// The remote keypad window "Remote": always on top, a heading, the instructions ("Memo1"),
// the keys of the link's model and "statuslabel". Every key pressed while it has the focus
// goes to the calculator.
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
  // The model may have been found or set since the keys were last shown: the instructions,
  // the buttons and the PC keys follow it.
  void ShowModelKeys();
  // The family's keys as buttons, for keys that have no PC key; the window keeps the focus.
  QWidget* BuildKeyboard(KeyFamily family);
  void KeyButtonClicked(const PadKey& key);

  TTI92& calc_link_;
  TtiKeyLink link_;
  RemoteKeypad keypad_;
  KeyFamily family_ = KeyFamily::Ti92;
  QPlainTextEdit* memo_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  QWidget* keyboard_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* second_ = nullptr;
  QPushButton* diamond_ = nullptr;
  QPushButton* shift_ = nullptr;
  // Only on the TI-89's keyboard.
  QPushButton* alpha_ = nullptr;
};

}  // namespace vantora
