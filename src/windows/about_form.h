#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "wizard/tips.h"

class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace vantora {

// The about box, "About!": no border, on top, centred. Shown first as the start-up splash,
// which closes itself after four seconds ("Timer1") unless the user clicks on it; later by
// "&About", without the notice or the timer. Object names: "Logo", "Title", "Version",
// "GetThereBtn", "TipPanel" with "TipImage", "TipText" and "NextTipBtn", "CloseNotice",
// "CloseBtn".
class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kSplashMilliseconds = 4000;
  // The page "&Get there!" asks for, below the site's address.
  static constexpr const char* kAboutPage = "/Vantora/";

  // `open_page` opens a page of the product site given by its path (kAboutPage).
  TAboutForm(std::filesystem::path tips_file, std::function<void(std::string)> open_page,
             TipRandom random = ClockSeededTipRandom(), QWidget* parent = nullptr);

  // Puts a tip from the tips file into the tip field and its hint.
  void LoadTip();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QLayout* BuildHeading(QWidget* outline);
  QWidget* BuildTipPanel(QWidget* outline);
  QLayout* BuildCloseRow(QWidget* outline);
  void WatchForInterest(std::initializer_list<QWidget*> widgets);
  void StayOpen();
  void Timer1Timer();

  std::filesystem::path tips_file_;
  std::function<void(std::string)> open_page_;
  TipRandom random_;
  QTimer* timer_ = nullptr;
  QLabel* notice_ = nullptr;
  QWidget* tip_panel_ = nullptr;
  QWidget* tip_image_ = nullptr;
  QPlainTextEdit* tip_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace vantora
