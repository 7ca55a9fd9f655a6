#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/file_list.h"
#include "files/info_panel.h"
#include "files/text_conversion.h"
#include "protocol/send_job.h"
#include "protocol/transfer_view.h"
#include "wizard/save_file_question.h"
#include "wizard/wizard_pages.h"

namespace vantora {

class ScreenPicture;

// The four task buttons of the menu page, one group.
enum class TaskButton { Screenshot, Get, Send, Fargo, OsUpgrade };
inline constexpr std::size_t kTaskButtonCount = 5;

// The bottom buttons' state as the page flow and transfer mode leave it.
struct WizardButtons {
  bool next_enabled = false;
  bool previous_enabled = false;
  bool settings_enabled = true;
  std::string next_caption = "&Next";
  std::string cancel_caption = "E&xit!";
  friend bool operator==(const WizardButtons&, const WizardButtons&) = default;
};

// The screenshot images: ScrShot on the grab page, ScrShot2 on the save/copy page.
enum class ScreenImage { Grab, Edit };

// Everything the main window shows and asks for the wizard. The Qt window implements it;
// tests record it. The transfer part (status, bars, lists, report) is the TransferView's.
class WizardView : public TransferView, public SaveFileQuestion, public LibraryQuestion, public ConvertProgress {
 public:
  virtual void ShowPage(WizardPage page) = 0;
  virtual void SetStepList(const std::vector<std::string>& titles) = 0;
  virtual void SelectStep(int index) = 0;
  virtual void SetHelpLine(const std::string& text) = 0;
  virtual void SetTaskCaption(const std::string& text) = 0;
  // Which task button is down; none: all up.
  virtual void SetTaskButtonDown(std::optional<TaskButton> button) = 0;
  virtual void SetButtons(const WizardButtons& buttons) = 0;
  // The finish report is emptied; lines then come through AddReportLine.
  virtual void ClearReport() = 0;
  // ListView1 is enabled exactly while "The selected variable(s)" is checked.
  virtual void SetReceiveRadios(bool backup_checked) = 0;
  // Rows of ListView1 the person selected, in list order.
  virtual std::vector<std::size_t> SelectedDirectoryRows() = 0;

  // The file page.
  virtual void ShowFolderHistory(const FolderHistory& history) = 0;
  virtual void ShowFileList(const std::vector<FileListRow>& rows) = 0;
  virtual std::vector<std::size_t> SelectedFileRows() = 0;
  virtual void ShowInfoPanel(const InfoPanelData& data) = 0;
  virtual void ResetInfoPanel() = 0;  // "No file selected", "-", lists emptied, libraries hidden, "(unknown)"
  virtual void LayoutInfoPanel() = 0;

  // The convert page's fields (shown in lower case) and its status label.
  virtual void SetConvertFields(const std::string& convert_file, const std::string& convert_to) = 0;
  virtual void SetConvertStatus(const std::string& text) = 0;

  virtual void ShowScreenImage(ScreenImage which, const ScreenPicture& picture) = 0;
  // The text and picture viewer windows.
  virtual void HideViewers() = 0;
  // Opens a web address in the system's browser.
  virtual void OpenUrl(const std::string& address) = 0;
  // The program ends when control returns to the event loop.
  virtual void RequestProgramEnd() = 0;
  // The hidden credits list, when the store asks for it.
  virtual void ShowCreditsList() = 0;
  // Beside the ready lamp: the calculator the link talks to ("TI-89 (OS 2.09)"); empty while
  // it is still to be found.
  virtual void ShowCalculatorModel(const std::string& text) = 0;
  // Asks whether to stop a transfer that must not wait for the answer (an operating system's,
  // which the calculator may give up when it stalls): the transfer goes on meanwhile and the answer
  // comes back through Wizard::StopQuestionAnswered. DropStopQuestion takes an unanswered one away.
  virtual void AskToStop(const std::string& question) = 0;
  virtual void DropStopQuestion() = 0;
};

}  // namespace vantora
