// What Kestrel's monitor costs while the line is silent: ten seconds of monitoring with
// nothing arriving, CPU time of the monitor's thread against the wall time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_report.h"
#include "sim/pty_link.h"
#include "sim/sim_parallel_port.h"
#include "sim/terminal_calculator.h"
#include "support/scripted_host.h"
#include "terminal/kestrel_terminal.h"
#include "terminal/recording_terminal_view.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSilence = std::chrono::seconds(10);

// Runs the monitor for kSilence and reports its CPU time; the pump is where the window
// would handle its events, so the pump count is how often the monitor wakes up.
void MonitorSilence(benchmark::State& state, vantora::test::ScriptedHost& host, vantora::KestrelTerminal& terminal,
                    const std::string& cable) {
  vantora::bench::Stopwatch watch;
  int pumps = 0;
  for (auto _ : state) {
    const int pumps_before = host.pumps;
    const auto wall_before = Clock::now();
    host.on_pump = [&] {
      if (Clock::now() - wall_before >= kSilence) terminal.MonitorStop = true;
    };
    watch.Start();
    terminal.Monitor();
    watch.Stop();
    pumps += host.pumps - pumps_before;
  }
  vantora::bench::Label(state, "10 s wait on a silent line, Kestrel (monitor)", cable, "silent");
  vantora::bench::ReportWait(state, watch);
  state.counters["pumps_per_s"] = static_cast<double>(pumps) / watch.wall();
}

// The serial cable, with the demo's calculator behind a pty, waiting to be typed at.
void BM_MonitorSilence_Serial(benchmark::State& state) {
  vantora::test::ScriptedHost host;
  vantora::test::RecordingTerminalView view;
  vantora::sim::PtyLink pty;
  vantora::sim::TerminalCalculator calculator(pty);
  vantora::KestrelTerminal terminal(host, view);
  terminal.Start(vantora::TerminalSettings{vantora::CableType::Serial, 0, pty.SlavePath(), ""});
  MonitorSilence(state, host, terminal, "serial");
}

// The parallel cable, where the wait is the link's own byte wait; for comparison.
void BM_MonitorSilence_Parallel(benchmark::State& state) {
  vantora::test::ScriptedHost host;
  vantora::test::RecordingTerminalView view;
  auto port = std::make_shared<vantora::sim::SimParallelPort>(vantora::LptAddresses[0]);
  vantora::KestrelTerminal terminal(host, view);
  terminal.Link().SetPortIO(port);
  terminal.Start(vantora::TerminalSettings{vantora::CableType::Parallel, 0, "", ""});
  MonitorSilence(state, host, terminal, "parallel");
}

BENCHMARK(BM_MonitorSilence_Serial)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_MonitorSilence_Parallel)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
