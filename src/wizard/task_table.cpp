/*
 * Holds the fixed data that drives the wizard: for each task the pages it walks through, its
 * caption, and a title and help text per step. A step number is a position in the task's page
 * sequence, and the same number together with the task kind selects the text row.
 * Wizard::EntryAction switches on these step numbers too, so inserting or moving a page means
 * changing the sequence, the text rows and that switch together. Step 0 is the menu, shared by all
 * tasks.
 */
#include "wizard/task_table.h"

#include <algorithm>

namespace vantora {
namespace {

// One text row. The kind is compared with the integer value of a TaskKind, so renumbering that
// enum would attach texts to the wrong tasks. The text is the title, a '|' and the help; StepTitle
// and StepHelp split it at the first bar, so a title cannot contain one.
struct StepEntry {
  int kind;
  int step;
  const char* text;
};

constexpr const char* kMenuStep = "Choose what to do|Choose what you want to do. Then click next!";

// Kind 7 reads the texts of kind 3.
constexpr StepEntry kStepTexts[] = {
    {1, 1, "Select var(s)|Select the variable(s) you want to receive from your calculator. To select more than one, simply hold down the CTRL-key and select what you want! Click Next to receive!"},
    {1, 2, "Receive var(s)|The selected variables are being received from your calculator. Please wait! To interupt the transfer click Abort!"},
    {1, 3, "Save received|These variables were received from the calculator. Select the variable(s) you want to save and click Save. If you want to view a text- or picturevariable click View. When you are ready click finished!"},
    {1, 4, "Finished|The receiving-task is finished. Read the status report down. If you want to do another task, click restart. If you want to exit, click Exit!"},
    {2, 1, "Select what to get|Select the variable(s) you want to receive from your calculator. To select more than one, simply hold down the CTRL-key and select what you want! Click Next to receive!"},
    {2, 2, "Receive backup|The memorybackup is being received from your calculator. Please wait! To interupt the transfer click Abort!"},
    {2, 3, "Save backup|Just wait until the backupfile is saved. When ready, click Next!"},
    {2, 4, "Finish|The backupreceive-task is finished. Read the status report down. If you want to do another task, click restart. If you want to exit, click Exit!"},
    {3, 1, "Select file(s)|Select the file(s) you want to send to the calculator. When you are ready, click next to send them. (Select more than one file by holding down CTRL)"},
    {3, 2, "Send file(s)|The selected variables are being transferred to the calculator. Please wait! To interupt the transfer click Abort!"},
    {3, 3, "Finish|The sending-task is finished. Read the status report down. If you want to do another task, click restart. If you want to exit, click Exit!"},
    {4, 1, "Grab screenshot|This feature will receive a screenshot from the current screen of your calculator. Click Grab! to get the picture you want! When you are happy, click next."},
    {4, 2, "Copy or Save|Now, choose what you want to do with your screenshot. To copy it to the clipboard click Copy, to save it to a file, click Save. When you are done, click finish!"},
    {4, 3, "Finish|The screenshot-task is finished. Read the status report down. If you want to do another task, click restart. If you want to exit, click Exit!"},
    {5, 1, "Choose F-Version|This feature will help you insert Fargo to the calculator. First of all, select which Fargo-version you want to send. When you are ready - click next!"},
    {5, 2, "Receive content|Vantora is receiving all variables on the calculator for later use. To interupt the transfer, click abort!"},
    {5, 3, "Send Fargobackup|The preinstalled Fargo-backup is now being sent to the calculator. To interupt the transfer, click abort!"},
    {5, 4, "Send old content|Vantora is now sending all variables back to the calculator. To interupt the transfer, click abort!"},
    {5, 5, "Finish|The Insert Fargo-task is finished. Read the status report down. If you want to do another task, click restart. If you want to exit, click Exit!"},
    {6, 1, "Select and Convert|Enter a filename to convert the file to. When you are ready, click next to convert the file."},
    {8, 1, "Select OS file|Select the operating system file for your calculator (.89u, .9xu, .v2u). Vantora checks it against the calculator and asks before anything is sent. Click next!"},
    {8, 2, "Send OS|The operating system is being sent. This takes long: leave the cable alone. To stop, click Abort (you will be asked first)!"},
    {8, 3, "Finish|The OS upgrade is finished. Read the status report down. If you want to do another task, click restart. If you want to exit, click Exit!"},
    {6, 2, "Finish|The convertion is finished. Read the status report down. If you want to do another task, click restart. If you want to exit, click Exit!"},
};

// Sharing the rows works because both kinds have the same page sequence, so their step numbers
// mean the same.
int TextKind(TaskKind kind) { return kind == tkCommandSend ? tkSendFiles : kind; }

}  // namespace

TaskSequenceArray MakeTaskSequence(std::initializer_list<std::uint8_t> pages) {
  TaskSequenceArray sequence;
  // Filling first leaves the end marker in every slot the pages do not reach: {0, 8, 9} is stored
  // as 0, 8, 9 and then markers.
  sequence.fill(kEndMarker);
  // Pages beyond the array's size are dropped. A list that fills the array exactly leaves no
  // marker, so a reader must also stop at the array's end.
  std::copy_n(pages.begin(), std::min(pages.size(), sequence.size()), sequence.begin());
  return sequence;
}

// The position in each list is the step and the value is the page shown, so a page may occur more
// than once in a task.
TaskSequenceArray TaskSequenceOf(TaskKind kind) {
  switch (kind) {
    case tkReceiveVariables: return MakeTaskSequence({0, 3, 5, 6, 9});
    case tkReceiveBackup: return MakeTaskSequence({0, 3, 5, 7, 9});
    case tkSendFiles: return MakeTaskSequence({0, 4, 5, 9});
    case tkScreenshot: return MakeTaskSequence({0, 1, 2, 9});
    // Page 5 serves steps 2, 3 and 4 in a row; the step number, not the page, tells EntryAction
    // whether to receive the content, send the backup or send the content back.
    case tkInsertFargo: return MakeTaskSequence({0, 10, 5, 5, 5, 9});
    case tkConvertText: return MakeTaskSequence({0, 8, 9});
    case tkCommandSend: return MakeTaskSequence({0, 4, 5, 9});
    case tkOsUpgrade: return MakeTaskSequence({0, 4, 5, 9});
    case tkNone: break;
  }
  // With no task chosen there is just the menu page, followed by end markers.
  return MakeTaskSequence({0});
}

std::string TaskCaptionOf(TaskKind kind) {
  switch (kind) {
    case tkReceiveVariables: return "Wizard is helping you receiving variable(s):";
    case tkSendFiles: return "Wizard is helping you sending a file:";
    case tkScreenshot: return "Wizard is helping you receiving a screenshot:";
    case tkInsertFargo: return "Wizard is helping you to insert Fargo to the calculator:";
    case tkOsUpgrade: return "Wizard is helping you upgrading the operating system:";
    // Receiving a backup, converting text and the command line send end up here too, the last
    // because captions do not go through TextKind.
    default: return "";
  }
}

std::string StepText(TaskKind kind, int step) {
  if (step == 0) return kMenuStep;
  const int row = TextKind(kind);
  // The search goes by kind and step, so row order does not matter; the rows of kind 6 stand on
  // both sides of those of kind 8. If a pair occurred twice, the first row would win.
  for (const StepEntry& entry : kStepTexts) {
    if (entry.kind == row && entry.step == step) return entry.text;
  }
  return "";
}

std::string StepTitle(TaskKind kind, int step) {
  const std::string text = StepText(kind, step);
  // Without a bar, find gives npos and substr returns the whole text, so an empty text stays
  // empty.
  return text.substr(0, text.find('|'));
}

std::string StepHelp(TaskKind kind, int step) {
  const std::string text = StepText(kind, step);
  const auto bar = text.find('|');
  // Needed because npos + 1 wraps to 0, which would return the title as help.
  if (bar == std::string::npos) return "";
  // The help is cut after 255 characters without any sign, so a longer text in the table would
  // lose its end.
  return text.substr(bar + 1, 255);
}

}  // namespace vantora
