// Sending a large variable and a large backup to the virtual TI-92 over the serial
// pseudo-terminal, unpaced and paced as a 9600-baud line, against the line's byte rate.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "files/save_as_92g.h"
#include "files/temp_receive_files.h"
#include "protocol/backup_send.h"
#include "protocol/transfer.h"
#include "protocol/variable_send.h"
#include "support/child_process.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"
#include "uart_line.h"

namespace {

using UartLine = vantora::bench::UartLine;

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// While a paced line is installed, the serial port's writes and drains go through it, so
// its drain waits for the wire as a UART's does; everything else reaches the C library.
extern "C" ssize_t write(int fd, const void* data, size_t count) {
  static const auto real_write = Real<UartLine::WriteFunction>("write");
  UartLine* const line = UartLine::Installed().load();
  if (line != nullptr && line->IsPcSide(fd)) return line->Write(fd, data, count, real_write);
  return real_write(fd, data, count);
}

extern "C" int tcdrain(int fd) {
  static const auto real_tcdrain = Real<int (*)(int)>("tcdrain");
  UartLine* const line = UartLine::Installed().load();
  if (line == nullptr || !line->IsPcSide(fd)) return real_tcdrain(fd);
  line->Drain();
  return 0;
}

namespace {

constexpr double kLineBytesPerSecond = 960.0;  // 9600 baud, ten bits a byte

// Writes a single-variable file (or a backup file) of that many bytes through the temporary files.
std::string MakeFile(vantora::TransferContext& context, const std::string& folder, bool backup,
                     std::size_t bytes) {
  const auto temp = vantora::TempFilesIn(folder);
  vantora::TempReceiveWriter writer(temp, true);
  if (!backup) {
    writer.WriteData(static_cast<std::uint8_t>(bytes >> 8));
    writer.WriteData(static_cast<std::uint8_t>(bytes & 0xFF));
  }
  for (std::size_t i = 0; i < bytes; ++i) writer.WriteData(static_cast<std::uint8_t>(i * 31));
  const std::int32_t end = writer.DataPosition();
  writer.AddRecord({backup ? "2.01" : "main\\big", 0, end, backup ? end - 4 : end,
                    backup ? std::uint8_t{0x1D} : std::uint8_t{0x0B}});
  writer.Close();
  const std::string file = folder + (backup ? "/big.92b" : "/big.92t");
  vantora::SaveAs92g(context, {true, temp}, file, backup, "bench", false);
  return file;
}

// Arguments: the bytes to send, the line's baud rate (0: unpaced, the bare pseudo-terminal).
void BM_Send(benchmark::State& state, bool backup) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const int baud = static_cast<int>(state.range(1));
  vantora::test::ScriptedHost host;
  host.real_sleep = false;
  std::unique_ptr<vantora::test::SimCable> bare;
  std::unique_ptr<vantora::bench::UartCable> paced;
  if (baud == 0) {
    bare = std::make_unique<vantora::test::SimCable>(vantora::test::Cable::Serial, host);
  } else {
    paced = std::make_unique<vantora::bench::UartCable>(host, baud);
  }
  vantora::test::RecordingView view;
  vantora::TransferContext context{bare ? bare->link() : paced->link(), view, host};
  vantora::test::ScratchDir dir;
  const std::string file = MakeFile(context, dir.path(), backup, bytes);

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
  const double total = static_cast<double>(bytes) * static_cast<double>(state.iterations());
  state.counters["bytes_per_s"] = total / seconds;
  state.counters["ratio_to_9600_line"] = total / seconds / kLineBytesPerSecond;
}

// A paced 60 000-byte send takes about a minute.
BENCHMARK_CAPTURE(BM_Send, variable, false)->Args({60000, 0})->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Send, backup, true)->Args({60000, 0})->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Send, variable, false)->Args({60000, 9600})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Send, backup, true)->Args({60000, 9600})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
