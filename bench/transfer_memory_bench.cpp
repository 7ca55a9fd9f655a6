// Peak memory of a 64 KB transfer: one 65 000-byte variable received and one sent over the
// serial pseudo-terminal, each in a fresh child process. Two figures: the peak of the heap
// the PC's thread allocated with operator new during the transfer (counted by the operators
// below, which are replaced in this program only), and the growth of the process's peak
// resident set (the virtual calculator's thread included).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>

#include "bench_files.h"
#include "bench_report.h"
#include "files/temp_receive_files.h"
#include "protocol/transfer.h"
#include "protocol/transfer_view.h"
#include "protocol/variable_receive.h"
#include "protocol/variable_send.h"
#include "support/child_process.h"
#include "support/sim_cable.h"

namespace {

// Forks a child for each run, performs one transfer there with allocation counting switched on,
// and hands the figures back to the benchmark as raw bytes through a pipe. The replaced operators
// put a header before every block, and a release reads that header to know what to subtract. The
// flag is per thread, so the calculator's thread adds nothing to the heap figure, while the two
// totals are shared atomics. Nothing resets the totals: only the child ever counts, so each run
// starts from zero.
thread_local bool counting = false;
std::atomic<std::size_t> in_use{0};
std::atomic<std::size_t> peak{0};

// Sits in front of every block; alignof(max_align_t) keeps the block aligned as malloc's is.
struct alignas(alignof(std::max_align_t)) Header {
  std::size_t size;
  // Kept per block because the flag may have changed, or another thread may be running, by the
  // time the block is released.
  bool counted;
};

// Adds a block to the running total and raises the peak if the new total passes it. With 3000
// bytes in use, a block of 1096 gives 4096, which becomes the peak if that was lower.
void Counted(std::size_t size) {
  const std::size_t now = in_use.fetch_add(size) + size;
  std::size_t seen = peak.load();
  // A failed exchange reloads seen, so the loop ends once this total is stored or another thread
  // has stored one at least as high.
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

// offset >= sizeof(Header), a multiple of the alignment; block is what malloc gave.
void* Mark(void* block, std::size_t offset, std::size_t size) {
  if (block == nullptr) return nullptr;
  void* const user = static_cast<char*>(block) + offset;
  Header* const header = static_cast<Header*>(user) - 1;
  header->size = size;
  header->counted = counting;
  // Only the requested size is counted; the header and malloc's own overhead stay out of the
  // figure.
  if (counting) Counted(size);
  return user;
}

void Unmark(void* user) {
  const Header* const header = static_cast<Header*>(user) - 1;
  // Blocks made before counting began are skipped, since subtracting them would take the unsigned
  // total below zero. Counted ones are subtracted even after counting has stopped.
  if (header->counted) in_use.fetch_sub(header->size);
}

// A request for zero bytes still yields a block of its own, because the header is always
// allocated.
void* Allocate(std::size_t size) { return Mark(std::malloc(sizeof(Header) + size), sizeof(Header), size); }

void Release(void* user) {
  if (user == nullptr) return;
  Unmark(user);
  std::free(static_cast<Header*>(user) - 1);
}

// Gives the distance from malloc's block to the user's. Alignments are powers of two, so the
// larger of alignment and header size is a multiple of both. ReleaseAligned recomputes it, so both
// sides must use the same rule.
std::size_t AlignedOffset(std::align_val_t align) {
  const auto alignment = static_cast<std::size_t>(align);
  return alignment >= sizeof(Header) ? alignment : sizeof(Header);
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  const std::size_t offset = AlignedOffset(align);
  const auto alignment = static_cast<std::size_t>(align);
  // Rounds up because aligned_alloc expects a size that is a multiple of the alignment. For 100
  // bytes aligned to 64 the offset is 64, and 227 / 64 * 64 gives 192.
  const std::size_t total = (offset + size + alignment - 1) / alignment * alignment;
  return Mark(std::aligned_alloc(alignment, total), offset, size);
}

void ReleaseAligned(void* user, std::align_val_t align) {
  if (user == nullptr) return;
  Unmark(user);
  std::free(static_cast<char*>(user) - AlignedOffset(align));
}

void* AllocateOrThrow(std::size_t size) {
  void* const user = Allocate(size);
  if (user == nullptr) throw std::bad_alloc();
  return user;
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t align) {
  void* const user = AllocateAligned(size, align);
  if (user == nullptr) throw std::bad_alloc();
  return user;
}

}  // namespace

// Every form is replaced so that each block carries a header its matching delete can find. The
// throwing forms turn a null into bad_alloc, the nothrow forms pass it on.
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAlignedOrThrow(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAlignedOrThrow(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, align);
}
void operator delete(void* user) noexcept { Release(user); }
void operator delete[](void* user) noexcept { Release(user); }
// The size passed in is ignored; the header already holds it.
void operator delete(void* user, std::size_t) noexcept { Release(user); }
void operator delete[](void* user, std::size_t) noexcept { Release(user); }
void operator delete(void* user, const std::nothrow_t&) noexcept { Release(user); }
void operator delete[](void* user, const std::nothrow_t&) noexcept { Release(user); }
// The aligned forms need their own release: a block aligned to 64 starts 64 bytes before the
// user's pointer, not one header before it.
void operator delete(void* user, std::align_val_t align) noexcept { ReleaseAligned(user, align); }
void operator delete[](void* user, std::align_val_t align) noexcept { ReleaseAligned(user, align); }
void operator delete(void* user, std::size_t, std::align_val_t align) noexcept { ReleaseAligned(user, align); }
void operator delete[](void* user, std::size_t, std::align_val_t align) noexcept { ReleaseAligned(user, align); }
void operator delete(void* user, std::align_val_t align, const std::nothrow_t&) noexcept {
  ReleaseAligned(user, align);
}
void operator delete[](void* user, std::align_val_t align, const std::nothrow_t&) noexcept {
  ReleaseAligned(user, align);
}

namespace {

constexpr std::size_t kBytes = 65000;

// A window that shows nothing and keeps nothing, so only the transfer's own memory counts.
class QuietView : public vantora::TransferView {
 public:
  void SetTransferMode(bool) override {}
  void SetStatusText(const std::string&) override {}
  void AddReportLine(const std::string&) override {}
  void SetProgressMax(vantora::ProgressBar, std::int64_t) override {}
  void SetProgressPosition(vantora::ProgressBar, std::int64_t) override {}
  void SetLabel(vantora::TransferLabel, const std::string&) override {}
  void ClearDirectoryList() override {}
  void AddDirectoryRow(const vantora::VariableRow&) override {}
  void ClearReceivedList() override {}
  void AddReceivedRow(const vantora::VariableRow&) override {}
  void ClearJobList() override {}
  void AddJobLine(const std::string&) override {}
  void SelectJobLine(std::size_t) override {}
  std::string AskComment(const std::string&, const std::string&) override { return ""; }
};

// A real clock; the pauses between exchanges are skipped as in the other transfer benchmarks.
class QuietHost : public vantora::HostServices {
 public:
  std::uint32_t TickCount() override {
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days; only differences
    // between ticks mean anything.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  }
  void Sleep(std::uint32_t) override {}
  void ProcessMessages() override {}
  vantora::MsgAnswer MessageBox(const std::string& text, vantora::MsgIcon, vantora::MsgButtons) override {
    // Keeps just the latest text, which Measure reports as the reason when a transfer fails.
    last_message = text;
    return vantora::MsgAnswer::Ok;
  }
  std::string last_message;
};

// What a child sends back through its pipe.
struct Usage {
  double heap_peak_kb = 0;
  double rss_growth_kb = 0;
  // A fixed array rather than a string, because the struct crosses the pipe as plain bytes and a
  // pointer would mean nothing in the parent. Empty means success.
  char error[256] = {};
};

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives this in kilobytes. It is a high-water mark and does not fall when memory is
  // released.
  return usage.ru_maxrss;
}

Usage Measure(bool send) {
  Usage usage;
  std::string failure;
  try {
    QuietHost host;
    QuietView view;
    vantora::test::SimCable cable(vantora::test::Cable::Serial, host);
    vantora::TransferContext context{cable.link(), view, host};
    vantora::test::ScratchDir dir;
    const auto temp = vantora::TempFilesIn(dir.path());
    // Names the same variable that the receive case puts on the calculator below.
    const std::vector<vantora::VariableRow> job{{"main\\big", "text", std::to_string(kBytes + 2), 0x0B}};
    std::string file;
    if (send) {
      file = vantora::bench::MakeSendFile(context, dir.path(), false, kBytes);
    } else {
      cable.calculator().AddVariable({"main", "big", 0x0B, vantora::bench::Pattern(kBytes)});
    }
    // Taken after all the setup, so the growth shows only how far the transfer pushed the peak
    // beyond what setup had already reached; it is zero if it stayed below.
    const long rss_before = PeakRssKb();
    counting = true;
    const bool done = send ? vantora::Send92g(context, file, 0) : vantora::ReceiveAll(context, temp, job).All();
    counting = false;
    usage.rss_growth_kb = static_cast<double>(PeakRssKb() - rss_before);
    usage.heap_peak_kb = static_cast<double>(peak.load()) / 1024.0;
    if (!done) failure = host.last_message.empty() ? "the transfer failed" : host.last_message;
  } catch (const std::exception& error) {
    // A throw skips the line that switches counting off, so it is done here too.
    counting = false;
    failure = error.what();
  }
  // Cuts a long message to 255 characters and always ends it with a zero.
  std::snprintf(usage.error, sizeof usage.error, "%s", failure.c_str());
  return usage;
}

// Runs Measure in a child made for it, so the peak resident set starts from a small process.
Usage MeasureInChild(bool send) {
  Usage usage;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    std::snprintf(usage.error, sizeof usage.error, "no pipe");
    return usage;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const Usage measured = Measure(send);
    const bool written = write(pipe_ends[1], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
    // Leaves without running the exit handlers or flushing the stdio buffers copied from the
    // parent, which would otherwise act twice.
    _exit(written ? 0 : 1);
  }
  // The parent must drop its copy of the write end, or read would never see the end of the pipe if
  // the child died early.
  close(pipe_ends[1]);
  std::size_t got = 0;
  auto* const bytes = reinterpret_cast<char*>(&usage);
  // A read may return fewer bytes than asked for, so the pieces are gathered until the struct is
  // complete.
  while (child > 0 && got < sizeof usage) {
    const ssize_t n = read(pipe_ends[0], bytes + got, sizeof usage - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(pipe_ends[0]);
  int status = 0;
  // Collects the exit status and keeps the child from remaining as a zombie.
  if (child > 0) waitpid(child, &status, 0);
  // A partly filled struct is discarded whole, so no half-read figure reaches the report.
  if (child < 0 || got != sizeof usage || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    usage = Usage{};
    std::snprintf(usage.error, sizeof usage.error, "the measuring child process failed");
  }
  return usage;
}

void BM_PeakMemory(benchmark::State& state, bool send) {
  Usage usage;
  for (auto _ : state) usage = MeasureInChild(send);
  vantora::bench::Label(state, std::string("peak memory, ") + (send ? "send" : "receive") + " variable, 65 000 bytes",
                        "serial", "unpaced");
  // Returning here keeps the counters out of a failed run's result.
  if (usage.error[0] != '\0') {
    state.SkipWithError(usage.error);
    return;
  }
  state.counters["heap_peak_kb"] = usage.heap_peak_kb;
  state.counters["rss_growth_kb"] = usage.rss_growth_kb;
}

// One iteration is enough: the loop keeps only the last child's figures, so further ones would be
// thrown away.
BENCHMARK_CAPTURE(BM_PeakMemory, receive_variable, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_PeakMemory, send_variable, true)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
