#pragma once

// What every benchmark here measures and how it names it, so scripts/bench.sh can put all
// of them into one table: each benchmark labels its row "what|cable|line" and reports its
// figures under the counter names below.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace vantora::bench {

inline constexpr double kLineBytesPerSecond = 960.0;  // 9600 baud, ten bits a byte

// The PC's side runs on the benchmark's thread; the virtual calculator has its own.
inline double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall and thread CPU time summed over the measured stretches.
class Stopwatch {
 public:
  void Start() {
    wall_start_ = std::chrono::steady_clock::now();
    cpu_start_ = ThreadCpuSeconds();
  }
  void Stop() {
    cpu_ += ThreadCpuSeconds() - cpu_start_;
    wall_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start_).count();
  }
  double wall() const { return wall_; }
  double cpu() const { return cpu_; }

 private:
  std::chrono::steady_clock::time_point wall_start_;
  double cpu_start_ = 0;
  double wall_ = 0;
  double cpu_ = 0;
};

inline void Label(benchmark::State& state, const std::string& what, const std::string& cable,
                  const std::string& line) {
  state.SetLabel(what + "|" + cable + "|" + line);
}

// Bytes moved: throughput over the wall time, its ratio to a 9600-baud line, the PC's CPU per byte.
inline void ReportBytes(benchmark::State& state, double bytes, const Stopwatch& watch) {
  if (watch.wall() <= 0 || bytes <= 0) return;
  state.counters["bytes_per_s"] = bytes / watch.wall();
  state.counters["ratio_to_9600_line"] = bytes / watch.wall() / kLineBytesPerSecond;
  state.counters["cpu_us_per_byte"] = watch.cpu() * 1e6 / bytes;
}

// A wait: how long it lasted and the CPU time it cost.
inline void ReportWait(benchmark::State& state, const Stopwatch& watch) {
  state.counters["wall_s"] = watch.wall();
  state.counters["cpu_s"] = watch.cpu();
  state.counters["cpu_fraction"] = watch.cpu() / watch.wall();
}

inline void ReportFiles(benchmark::State& state, double files, const Stopwatch& watch) {
  if (watch.wall() > 0) state.counters["files_per_s"] = files / watch.wall();
}

}  // namespace vantora::bench
