#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "link/host_services.h"
#include "protocol/transfer_view.h"

namespace vantora::fuzz {

// Takes the fuzz input apart from the front: header bytes first, the rest as it is.
class InputReader {
 public:
  explicit InputReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // 0 once the input is used up.
  std::uint8_t Byte();
  std::uint16_t Word();
  // Up to `count` bytes (fewer at the end).
  std::span<const std::uint8_t> Take(std::size_t count);
  std::span<const std::uint8_t> Rest();

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// A host on a virtual clock: every tick read moves it on a millisecond and a sleep moves it
// on as far as it asks, so the link's time budgets run out without real waiting. Message
// boxes are answered with the answer given; the abort is pressed on a chosen pump.
class VirtualHost final : public HostServices {
 public:
  std::uint32_t TickCount() override { return ++ticks_; }
  void Sleep(std::uint32_t milliseconds) override { ticks_ += milliseconds; }
  void ProcessMessages() override;
  MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override;

  MsgAnswer yes_no_answer = MsgAnswer::Yes;
  // Pump on which the abort flag is raised (0: never) and the flag itself.
  unsigned abort_on_pump = 0;
  bool* abort_flag = nullptr;
  std::size_t messages = 0;

 private:
  std::uint32_t ticks_ = 0;
  unsigned pumps_ = 0;
};

// A transfer view that keeps nothing but checks what it is given stays sane.
class NullView final : public TransferView {
 public:
  void SetTransferMode(bool) override {}
  void SetStatusText(const std::string&) override {}
  void AddReportLine(const std::string&) override {}
  void SetProgressMax(ProgressBar, std::int64_t) override {}
  void SetProgressPosition(ProgressBar, std::int64_t) override {}
  void SetLabel(TransferLabel, const std::string&) override {}
  void ClearDirectoryList() override { rows = 0; }
  void AddDirectoryRow(const VariableRow&) override { ++rows; }
  void ClearReceivedList() override {}
  void AddReceivedRow(const VariableRow&) override {}
  void ClearJobList() override {}
  void AddJobLine(const std::string&) override {}
  void SelectJobLine(std::size_t) override {}
  std::string AskComment(const std::string&, const std::string&) override { return comment; }

  std::string comment = "fuzz";
  std::size_t rows = 0;
};

inline std::string Text(bool value) { return value ? "true" : "false"; }
// With VANTORA_FUZZ_TRACE set, one line per input on stderr: the exchange, how it ended and
// how far the calculator's stream was read (to see what a seed reaches).
void Trace(int exchange, const std::string& outcome, std::size_t bytes_sent, std::size_t input_size);

// A private folder for the files a target writes, made once per process and removed at exit.
const std::filesystem::path& ScratchFolder();
// Writes the bytes to `name` in the scratch folder and returns its path.
std::filesystem::path WriteScratchFile(const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace vantora::fuzz
