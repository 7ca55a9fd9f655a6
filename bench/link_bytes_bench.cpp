// Bytes through SendByte/GetByte against the virtual TI-92 on both cables, and
// what a long wait on a silent serial line costs in CPU time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>

#include "link/exceptions.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace {

using vantora::test::Cable;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr std::size_t kBlock = 1024;

void ReportPerByte(benchmark::State& state, double cpu_seconds, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["cpu_us_per_byte"] = benchmark::Counter(cpu_seconds * 1e6 / static_cast<double>(bytes));
}

void BM_SendByte(benchmark::State& state, Cable cable) {
  vantora::test::ScriptedHost host;
  vantora::test::SimCable sim(cable, host);
  double cpu = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const double before = ThreadCpuSeconds();
    // Zero bytes are not a packet start, so the calculator takes them and stays quiet.
    for (std::size_t i = 0; i < kBlock; ++i) sim.link().SendByte(0x00);
    cpu += ThreadCpuSeconds() - before;
    bytes += kBlock;
  }
  ReportPerByte(state, cpu, bytes);
}

void BM_GetByte(benchmark::State& state, Cable cable) {
  vantora::test::ScriptedHost host;
  vantora::test::SimCable sim(cable, host);
  double cpu = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    sim.calculator().QueueUnsolicited(vantora::sim::Bytes(kBlock, 0x5A));
    const double before = ThreadCpuSeconds();
    for (std::size_t i = 0; i < kBlock; ++i) benchmark::DoNotOptimize(sim.link().GetByte());
    cpu += ThreadCpuSeconds() - before;
    bytes += kBlock;
  }
  ReportPerByte(state, cpu, bytes);
}

// A ten-second receive wait on a line where nothing comes (the serial cable is the
// one people wait on; the parallel one is shown for comparison): the CPU time it
// costs should be a small fraction of the wall time.
void BM_SilentWait(benchmark::State& state, Cable cable) {
  vantora::test::ScriptedHost host;
  vantora::test::SimCable sim(cable, host);
  vantora::sim::Faults faults;
  faults.silent = true;
  sim.calculator().SetFaults(faults);
  sim.link().TimeOut = 10000;
  for (auto _ : state) {
    const double cpu_before = ThreadCpuSeconds();
    const auto wall_before = std::chrono::steady_clock::now();
    try {
      sim.link().GetByte();
    } catch (const vantora::ELinkError&) {
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    const double cpu = ThreadCpuSeconds() - cpu_before;
    state.counters["wall_s"] = wall;
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_fraction"] = cpu / wall;
  }
}

BENCHMARK_CAPTURE(BM_SendByte, serial, Cable::Serial)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SendByte, parallel, Cable::Parallel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetByte, serial, Cable::Serial)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetByte, parallel, Cable::Parallel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SilentWait, serial, Cable::Serial)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SilentWait, parallel, Cable::Parallel)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
