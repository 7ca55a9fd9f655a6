// Sending a large variable and a large backup to the virtual TI-92 over the serial
// pseudo-terminal, against a 9600-baud line's byte rate. Only unpaced: a pseudo-terminal
// has no line speed to hold the writer back the way a real port's drain does.
#include <benchmark/benchmark.h>

#include <chrono>

#include "files/save_as_92g.h"
#include "files/temp_receive_files.h"
#include "protocol/backup_send.h"
#include "protocol/transfer.h"
#include "protocol/variable_send.h"
#include "support/child_process.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace {

constexpr std::size_t kBytes = 60000;
constexpr double kLineBytesPerSecond = 960.0;  // 9600 baud, ten bits a byte

// Writes a single-variable file (or a backup file) of kBytes through the temporary files.
std::string MakeFile(vantora::TransferContext& context, const std::string& folder, bool backup) {
  const auto temp = vantora::TempFilesIn(folder);
  vantora::TempReceiveWriter writer(temp, true);
  if (!backup) {
    writer.WriteData(static_cast<std::uint8_t>(kBytes >> 8));
    writer.WriteData(static_cast<std::uint8_t>(kBytes & 0xFF));
  }
  for (std::size_t i = 0; i < kBytes; ++i) writer.WriteData(static_cast<std::uint8_t>(i * 31));
  const std::int32_t end = writer.DataPosition();
  writer.AddRecord({backup ? "2.01" : "main\\big", 0, end, backup ? end - 4 : end, backup ? std::uint8_t{0x1D} : std::uint8_t{0x0B}});
  writer.Close();
  const std::string file = folder + (backup ? "/big.92b" : "/big.92t");
  vantora::SaveAs92g(context, {true, temp}, file, backup, "bench", false);
  return file;
}

void BM_Send(benchmark::State& state, bool backup) {
  vantora::test::ScriptedHost host;
  host.real_sleep = false;
  vantora::test::SimCable cable(vantora::test::Cable::Serial, host);
  vantora::test::RecordingView view;
  vantora::TransferContext context{cable.link(), view, host};
  vantora::test::ScratchDir dir;
  const std::string file = MakeFile(context, dir.path(), backup);

  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bool sent = false;
    try {
      sent = backup ? vantora::SendBackup(context, file, 0) : vantora::Send92g(context, file, 0);
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
    if (!sent) state.SkipWithError("the calculator did not take it");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double bytes = static_cast<double>(kBytes) * static_cast<double>(state.iterations());
  state.counters["bytes_per_s"] = bytes / seconds;
  state.counters["ratio_to_9600_line"] = bytes / seconds / kLineBytesPerSecond;
}

BENCHMARK_CAPTURE(BM_Send, variable, false)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Send, backup, true)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
