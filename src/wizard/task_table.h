#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vantora {

// Selects the row of the step texts and the entry actions of a task.
enum TaskKind : std::uint8_t {
  tkNone = 0,
  tkReceiveVariables = 1,
  tkReceiveBackup = 2,
  tkSendFiles = 3,
  tkScreenshot = 4,
  tkInsertFargo = 5,
  tkConvertText = 6,
  tkCommandSend = 7,
  tkOsUpgrade = 8,
};

inline constexpr int kTaskKindCount = 9;
inline constexpr std::size_t kTaskSequenceLength = 10;
inline constexpr std::uint8_t kEndMarker = 255;

// Page indexes of a task's steps; the first kEndMarker ends it.
using TaskSequenceArray = std::array<std::uint8_t, kTaskSequenceLength>;

TaskSequenceArray MakeTaskSequence(std::initializer_list<std::uint8_t> pages);
TaskSequenceArray TaskSequenceOf(TaskKind kind);

inline constexpr const char* kInitialTaskCaption = "Vantora will help you do something!";
// The caption the task's button sets; empty for kinds no button starts.
std::string TaskCaptionOf(TaskKind kind);

// "title|help line"; empty for steps a kind does not have.
std::string StepText(TaskKind kind, int step);
std::string StepTitle(TaskKind kind, int step);
// The text after the first "|", at most 255 characters.
std::string StepHelp(TaskKind kind, int step);

}  // namespace vantora
