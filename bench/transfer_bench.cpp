// Receiving and sending a variable and a backup with the virtual TI-92 on both cables,
// unpaced and at 9600 baud, and on the serial cable with the slower drivers of real ports:
// throughput against the line's byte rate and the PC's CPU per byte.
#include <benchmark/benchmark.h>

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_cable.h"
#include "bench_files.h"
#include "bench_report.h"
#include "files/temp_receive_files.h"
#include "protocol/backup_receive.h"
#include "protocol/backup_send.h"
#include "protocol/calc_model.h"
#include "protocol/os_upgrade.h"
#include "protocol/send_job.h"
#include "protocol/transfer.h"
#include "protocol/variable_receive.h"
#include "protocol/variable_send.h"
#include "support/child_process.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"

namespace {

using vantora::test::Cable;

enum class Kind { ReceiveVariable, ReceiveBackup, SendVariable, SendBackup, SendOperatingSystem };

struct Run {
  Kind kind;
  Cable cable;
  int baud;  // 0: unpaced
  std::size_t bytes;
  int iterations;
  vantora::bench::LineModel model = vantora::bench::LineModel::Ideal();
};

const char* KindText(Kind kind) {
  switch (kind) {
    case Kind::ReceiveVariable: return "receive variable";
    case Kind::ReceiveBackup: return "receive backup";
    case Kind::SendVariable: return "send variable";
    case Kind::SendBackup: return "send backup";
    case Kind::SendOperatingSystem: return "send OS to a TI-89";
  }
  return "";
}

std::string Thousands(std::size_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, " ");
  return digits;
}

// The error the transfer showed (they report their own), or the fallback when it showed none.
std::string Failure(const vantora::test::ScriptedHost& host, const char* fallback) {
  return host.messages.empty() ? fallback : host.messages.back().text;
}

// The directory request is not part of it: the variable is asked for by name.
void BM_Transfer(benchmark::State& state, Run run) {
  vantora::test::ScriptedHost host;
  host.real_sleep = false;
  const bool os = run.kind == Kind::SendOperatingSystem;
  vantora::bench::BenchCable line(run.cable, run.baud, host, run.model,
                                  os ? vantora::sim::CalcModel::Ti89 : vantora::sim::CalcModel::Ti92);
  if (os) vantora::UseModel(line.link(), vantora::kTi89Model);
  vantora::test::RecordingView view;
  vantora::TransferContext context{line.link(), view, host};
  vantora::test::ScratchDir dir;
  const auto temp = vantora::TempFilesIn(dir.path());
  const std::vector<vantora::VariableRow> job{{"main\\big", "text", std::to_string(run.bytes + 2), 0x0B}};
  std::string file;
  vantora::sim::Bytes os_data;
  switch (run.kind) {
    case Kind::SendOperatingSystem:
      os_data = vantora::bench::Pattern(run.bytes);
      os_data[0] = 0x80;
      break;
    case Kind::ReceiveVariable:
      line.calculator().AddVariable({"main", "big", 0x0B, vantora::bench::Pattern(run.bytes)});
      break;
    case Kind::ReceiveBackup: line.calculator().SetMemoryImage(vantora::bench::Pattern(run.bytes)); break;
    case Kind::SendVariable:
    case Kind::SendBackup:
      file = vantora::bench::MakeSendFile(context, dir.path(), run.kind == Kind::SendBackup, run.bytes);
      break;
  }

  vantora::bench::Stopwatch watch;
  for (auto _ : state) {
    std::string failure;
    watch.Start();
    try {
      switch (run.kind) {
        case Kind::ReceiveVariable:
          if (!vantora::ReceiveAll(context, temp, job)) failure = Failure(host, "the variable did not arrive");
          break;
        case Kind::ReceiveBackup:
          if (!vantora::ReceiveBackup(context, temp)) failure = Failure(host, "the backup did not arrive");
          break;
        case Kind::SendVariable:
          if (!vantora::Send92g(context, file, 0)) failure = "the calculator did not take the variable";
          break;
        case Kind::SendBackup:
          if (!vantora::SendBackup(context, file, 0)) failure = Failure(host, "the calculator did not take the backup");
          break;
        case Kind::SendOperatingSystem:
          if (!vantora::SendOperatingSystem(context, {0x23, "", 3, os_data}, false)) {
            failure = Failure(host, "the calculator did not take the OS");
          }
          break;
      }
    } catch (const std::exception& error) {
      failure = error.what();
    }
    watch.Stop();
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
  }
  // What the person is told to expect, beside what it took (the bytes over the throughput).
  const auto shown = vantora::ExpectedSeconds(line.link().Cabletype, run.bytes);
  const std::string expected = os && shown ? " (shown before: " + vantora::DurationText(*shown) + ")" : "";
  vantora::bench::Label(state, std::string(KindText(run.kind)) + ", " + Thousands(run.bytes) + " bytes" + expected,
                        vantora::bench::CableText(run.cable), vantora::bench::LineText(run.cable, run.baud, run.model));
  vantora::bench::ReportBytes(state, static_cast<double>(run.bytes) * static_cast<double>(state.iterations()),
                              watch);
}

// A job of many small variables with every wait of the program on (real sleeps): what the
// pauses between them and the round trips cost against the time their bytes need on the line.
struct JobRun {
  bool send;
  int variables;
  std::size_t bytes;  // of each variable
  vantora::bench::LineModel model;
};

constexpr std::uint32_t kPauseAfterReceivedVariable = 250;  // what a real calculator is given

class NoLibraries final : public vantora::LibraryQuestion {
 public:
  int AskFargoLibraries(const std::string&) override { return 2; }
};

void BM_Job(benchmark::State& state, JobRun run) {
  vantora::test::ScriptedHost host;
  host.real_sleep = true;
  vantora::bench::BenchCable line(Cable::Serial, 9600, host, run.model);
  vantora::test::RecordingView view;
  vantora::TransferContext context{line.link(), view, host};
  vantora::test::ScratchDir dir;
  const auto temp = vantora::TempFilesIn(dir.path());
  NoLibraries no_libraries;
  vantora::SendJobSettings settings;
  settings.temp_folder = dir.path();
  settings.save = {true, vantora::TempFilesIn(dir.path() + "/job")};
  std::vector<std::filesystem::path> files;
  std::vector<vantora::VariableRow> job;
  for (int i = 0; i < run.variables; ++i) {
    const std::string name = "v" + std::to_string(i);
    if (run.send) {
      files.emplace_back(vantora::bench::MakeFile(context, dir.path(), false, run.bytes, name));
    } else {
      line.calculator().AddVariable({"main", name, 0x0B, vantora::bench::Pattern(run.bytes)});
      job.push_back({"main\\" + name, "text", std::to_string(run.bytes + 2), 0x0B});
    }
  }
  std::filesystem::create_directories(dir.path() + "/job");

  vantora::bench::Stopwatch watch;
  double line_seconds = 0;
  for (auto _ : state) {
    line.calculator().ClearHistory();
    watch.Start();
    const bool done = run.send ? vantora::SendFileList(context, settings, no_libraries, files).All()
                               : vantora::ReceiveAll(context, temp, job).All();
    watch.Stop();
    if (!done) {
      state.SkipWithError(Failure(host, "the job did not go through").c_str());
      break;
    }
    const auto bytes = line.calculator().ReceivedByteCount() + line.calculator().SentByteCount();
    line_seconds += static_cast<double>(bytes) / vantora::bench::kLineBytesPerSecond;
  }
  const double pauses = run.send ? 0.0
                                 : static_cast<double>(state.iterations()) * run.variables *
                                       kPauseAfterReceivedVariable / 1000.0;
  vantora::bench::Label(state,
                        std::string(run.send ? "send " : "receive ") + std::to_string(run.variables) + " variables of " +
                            std::to_string(run.bytes) + " bytes",
                        "serial", vantora::bench::LineText(Cable::Serial, 9600, run.model));
  state.counters["wall_s"] = watch.wall();
  state.counters["line_s"] = line_seconds;
  // The goal: sends within 1.2 of the line time, receives within 1.1 of it plus 250 ms a variable.
  state.counters["ratio_to_line_and_pauses"] = watch.wall() / (line_seconds + pauses);
}

std::string BenchName(Kind kind) {
  std::string name = KindText(kind);
  for (char& c : name) c = c == ' ' ? '_' : c;
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  using vantora::bench::LineModel;
  benchmark::Initialize(&argc, argv);
  constexpr Kind kinds[] = {Kind::ReceiveVariable, Kind::ReceiveBackup, Kind::SendVariable, Kind::SendBackup};
  // A paced run of 9 000 bytes takes about ten seconds; an unpaced one of 60 000 a few at most.
  for (const Kind kind : kinds) {
    for (const Cable cable : {Cable::Serial, Cable::Parallel, Cable::Black, Cable::Usb}) {
      for (const int baud : {0, 9600}) {
        const Run run{kind, cable, baud, baud == 0 ? std::size_t{60000} : std::size_t{9000},
                      baud == 0 && cable == Cable::Serial ? 3 : 1};
        // The USB cable's rows are named "silverlink": scripts/bench.sh runs them under umockdev's preload.
        const std::string name = BenchName(kind) + "/" +
                                 (cable == Cable::Usb ? std::string("silverlink") : vantora::bench::CableText(cable)) +
                                 "/" + (baud == 0 ? "unpaced" : std::to_string(baud));
        benchmark::RegisterBenchmark(name.c_str(), BM_Transfer, run)
            ->Iterations(run.iterations)
            ->Unit(benchmark::kSecond);
      }
    }
  }
  // Real drivers, named by model (send_variable/serial/9600/usb): a minute or more each at
  // line speed, up to several where the PC leaves the line idle between bytes.
  for (const LineModel model : {LineModel::Ticks4ms(), LineModel::Ticks1ms(), LineModel::UsbAdapter()}) {
    for (const Kind kind : kinds) {
      const Run run{kind, Cable::Serial, 9600, 60000, 1, model};
      const std::string name = BenchName(kind) + "/serial/9600/" + std::string(model.key);
      benchmark::RegisterBenchmark(name.c_str(), BM_Transfer, run)->Iterations(1)->Unit(benchmark::kSecond);
    }
  }
  // An operating system of 1 MB on the 9600-baud line: about eighteen minutes.
  {
    const Run run{Kind::SendOperatingSystem, Cable::Serial, 9600, std::size_t{1} << 20, 1};
    benchmark::RegisterBenchmark("send_os/serial/9600", BM_Transfer, run)->Iterations(1)->Unit(benchmark::kSecond);
  }
  // Twenty small variables each way, with the program's waits on.
  for (const LineModel model : {LineModel::Ideal(), LineModel::Ticks4ms()}) {
    for (const bool send : {true, false}) {
      const std::string name = std::string(send ? "send_job" : "receive_job") + "/serial/9600/" +
                               (model.key.empty() ? std::string("ideal") : std::string(model.key));
      benchmark::RegisterBenchmark(name.c_str(), BM_Job, JobRun{send, 20, 20, model})
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
