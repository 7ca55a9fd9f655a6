// Receiving one large variable from the virtual TI-92 over the serial pseudo-terminal,
// unpaced and paced as a 9600-baud line, against the line's own byte rate.
#include <benchmark/benchmark.h>

#include <chrono>

#include "files/temp_receive_files.h"
#include "protocol/transfer.h"
#include "protocol/variable_receive.h"
#include "support/child_process.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace {

// Times ReceiveAll fetching one variable by name from a simulated calculator whose baud rate is
// the benchmark's argument. The calculator, the variable and the temporary files are set up once,
// ahead of the loop, so the clock covers the transfers alone. The summed time then gives the
// throughput and its ratio to the line rate.
constexpr std::size_t kVariableBytes = 60000;
constexpr double kLineBytesPerSecond = 960.0;  // 9600 baud, ten bits a byte

void BM_ReceiveLargeVariable(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  vantora::test::ScriptedHost host;
  host.real_sleep = false;
  vantora::test::SimCable cable(vantora::test::Cable::Serial, host);
  vantora::sim::Bytes data(kVariableBytes);
  // The cast keeps the low byte: index 8 gives 248, index 9 gives 279 - 256 = 23.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31);
  cable.calculator().AddVariable({"main", "big", 0x0B, data});
  cable.calculator().SetBaud(baud);
  vantora::test::RecordingView view;
  vantora::TransferContext context{cable.link(), view, host};
  vantora::test::ScratchDir dir;
  const auto temp = vantora::TempFilesIn(dir.path());
  // The row's size text is two above the data length, here 60002.
  const std::vector<vantora::VariableRow> job{{"main\\big", "text", std::to_string(kVariableBytes + 2), 0x0B}};

  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!vantora::ReceiveAll(context, temp, job, false)) state.SkipWithError("the variable did not arrive");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Counts the variable's data only, so whatever else the protocol sends lowers the ratio.
  const double bytes = static_cast<double>(kVariableBytes) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["bytes_per_s"] = bytes / seconds;
  state.counters["ratio_to_9600_line"] = bytes / seconds / kLineBytesPerSecond;
}

// 0: unpaced.
BENCHMARK(BM_ReceiveLargeVariable)->Arg(0)->Unit(benchmark::kSecond)->Iterations(3);
// One pass is enough: 60000 bytes at 960 a second already need 62.5 seconds.
BENCHMARK(BM_ReceiveLargeVariable)->Arg(9600)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
