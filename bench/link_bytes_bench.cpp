// Bytes through SendByte/GetByte against the virtual TI-92 on both cables, and what a
// long wait on a silent line costs in CPU time.
#include <benchmark/benchmark.h>

#include "bench_cable.h"
#include "bench_report.h"
#include "link/exceptions.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace {

using vantora::test::Cable;

constexpr std::size_t kBlock = 1024;

using vantora::bench::CableText;

void BM_SendByte(benchmark::State& state, Cable cable) {
  vantora::test::ScriptedHost host;
  vantora::test::SimCable sim(cable, host);
  vantora::bench::Stopwatch watch;
  for (auto _ : state) {
    watch.Start();
    // Zero bytes are not a packet start, so the calculator takes them and stays quiet.
    for (std::size_t i = 0; i < kBlock; ++i) sim.link().SendByte(0x00);
    watch.Stop();
  }
  vantora::bench::Label(state, "link SendByte, 1 KB blocks", CableText(cable), "unpaced");
  vantora::bench::ReportBytes(state, static_cast<double>(kBlock) * static_cast<double>(state.iterations()), watch);
}

void BM_GetByte(benchmark::State& state, Cable cable) {
  vantora::test::ScriptedHost host;
  vantora::test::SimCable sim(cable, host);
  vantora::bench::Stopwatch watch;
  for (auto _ : state) {
    sim.calculator().QueueUnsolicited(vantora::sim::Bytes(kBlock, 0x5A));
    watch.Start();
    for (std::size_t i = 0; i < kBlock; ++i) benchmark::DoNotOptimize(sim.link().GetByte());
    watch.Stop();
  }
  vantora::bench::Label(state, "link GetByte, 1 KB blocks", CableText(cable), "unpaced");
  vantora::bench::ReportBytes(state, static_cast<double>(kBlock) * static_cast<double>(state.iterations()), watch);
}

// A ten-second receive wait on a line where nothing comes: the CPU time it costs should
// be a small fraction of the wall time.
void BM_SilentWait(benchmark::State& state, Cable cable) {
  vantora::test::ScriptedHost host;
  vantora::test::SimCable sim(cable, host);
  vantora::sim::Faults faults;
  faults.silent = true;
  sim.calculator().SetFaults(faults);
  sim.link().TimeOut = 10000;
  vantora::bench::Stopwatch watch;
  for (auto _ : state) {
    watch.Start();
    try {
      sim.link().GetByte();
    } catch (const vantora::ELinkError&) {
    }
    watch.Stop();
  }
  vantora::bench::Label(state, "10 s wait on a silent line, Vantora (GetByte)", CableText(cable), "silent");
  vantora::bench::ReportWait(state, watch);
}

BENCHMARK_CAPTURE(BM_SendByte, serial, Cable::Serial)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SendByte, parallel, Cable::Parallel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SendByte, black, Cable::Black)->Unit(benchmark::kMillisecond);
// The USB cable's rows are named "silverlink": scripts/bench.sh runs them under umockdev's preload.
BENCHMARK_CAPTURE(BM_SendByte, silverlink, Cable::Usb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetByte, serial, Cable::Serial)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetByte, parallel, Cable::Parallel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetByte, black, Cable::Black)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetByte, silverlink, Cable::Usb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SilentWait, serial, Cable::Serial)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SilentWait, parallel, Cable::Parallel)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SilentWait, black, Cable::Black)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SilentWait, silverlink, Cable::Usb)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
