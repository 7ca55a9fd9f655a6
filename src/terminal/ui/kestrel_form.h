/*
 * Declares the main window, which is both a Qt window and the view that its own session writes to.
 * It holds the host for message boxes and the session by value, while the controls are plain
 * pointers, null until BuildControls has run, that Qt deletes as children of the window. The
 * private handlers turn control events into calls on the session.
 */
#pragma once

#include <QMainWindow>

#include <optional>

#include "terminal/kestrel_terminal.h"
#include "terminal/terminal_settings.h"
#include "terminal/terminal_view.h"
#include "desktop/qt_host.h"

class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace vantora::kestrel {

class TerminalEdit;

// Kestrel's window: the byte terminal over the link cable.
class TForm1 : public QMainWindow, public TerminalView {
  Q_OBJECT

 public:
  // Without settings, reads them from the shared settings file.
  explicit TForm1(std::optional<TerminalSettings> settings = std::nullopt, QWidget* parent = nullptr);
  ~TForm1() override;

  // The window keeps ownership, so the reference is valid only while the window lives.
  KestrelTerminal& Session() { return terminal_; }

  void AppendText(std::string_view text) override;
  void SetStatusText(int panel, const std::string& text) override;

 public slots:
  void Monitor();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate(const TerminalSettings& settings);
  void BuildControls();
  void BuildSendBar();
  void BuildOutputBar();
  void BuildStatusBar();
  void ConnectControls();
  void TerminalKeyPress(const QString& text);
  void TerminalEnter();
  void TerminalExit();
  void Button1Click();
  void Button2Click();
  void FileRadioClick();
  void WindowRadioClick();
  void Button4Click();
  // An error that escapes a handler: its message in an error box; the program goes on.
  void ShowError(const std::exception& error);

  // Must stay declared above terminal_: members are built in declaration order, and the session's
  // constructor takes this host.
  QtHost host_{QStringLiteral("Kestrel")};
  QFrame* Panel1 = nullptr;
  QCheckBox* TXCheck = nullptr;
  QCheckBox* RXCheck = nullptr;
  QCheckBox* LFCheck = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button1 = nullptr;
  QRadioButton* AsciiRadio = nullptr;
  QRadioButton* HexRadio = nullptr;
  QFrame* Panel2 = nullptr;
  QRadioButton* WindowRadio = nullptr;
  QRadioButton* FileRadio = nullptr;
  QLineEdit* FileEdit = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button4 = nullptr;
  QLabel* Label2 = nullptr;
  TerminalEdit* Terminal = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
  QFileDialog* SaveDialog1 = nullptr;
  // Destroyed before the base class deletes the controls, so they still exist while the session's
  // destructor runs.
  KestrelTerminal terminal_;
  // True from the paint that queues Monitor until that call begins.
  bool monitor_queued_ = false;
};

}  // namespace vantora::kestrel
