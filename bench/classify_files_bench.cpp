// Classifying a folder of 10,000 mixed TI-92, Fargo and text files: the classifier alone,
// and the whole listing of the file page (filter, classify, rows, sort).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_report.h"
#include "files/classify_fixtures.h"
#include "files/file_info.h"
#include "files/file_list.h"
#include "support/child_process.h"

namespace {

// Times two ways of recognizing files over the same scratch folder. The first call of either
// benchmark builds the folder before its stopwatch starts, and later calls reuse it, so file
// creation stays out of the figures. Each benchmark checks its result after the loop and turns the
// run into an error when that check fails, then reports files per second from the stopwatch's wall
// time.
constexpr int kFiles = 10000;

// One scratch folder for every run of the process; made on first use.
struct Folder {
  vantora::test::ScratchDir dir;
  std::vector<std::filesystem::path> files;

  Folder() {
    namespace t = vantora::test;
    // The last two kinds carry no variable: a plain text file, and one with a .92e name whose
    // content is only a few words of text.
    const std::vector<std::pair<std::string, t::FileBytes>> kinds{
        {".92t", t::SingleFile(0x0B, t::FileBytes(200, 'a'), "text")},
        {".92g", t::Ti92File({{"main", 0x1F}, {"a", 0x0B}, {"b", 0x12}, {"c", 0x00}}, t::FileBytes(300, 1), "group")},
        {".92p", t::SingleFile(0x12, t::Fargo1Program({"util", "flib", "graphlib"}, "A Fargo game").bytes, "v1")},
        {".92p", t::SingleFile(0x12, t::Fargo2Program({"userlib", "graphlib"}, "A Fargo II game").bytes, "v2")},
        {".92b", t::SingleFile(0x1D, t::FileBytes(4000, 7), "backup")},
        {".txt", t::FileBytes(500, 'x')},
        {".92e", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'i', 'l', 'e'}},
    };
    for (int i = 0; i < kFiles; ++i) {
      // The kinds take turns, so neighbours differ: file0 is a .92t, file6 a .92e and file7 a .92t
      // again. 10000 is 7 * 1428 + 4, so the first four kinds get one file more than the others.
      const auto& [extension, bytes] = kinds[static_cast<std::size_t>(i) % kinds.size()];
      files.push_back(std::filesystem::path(dir.path()) / ("file" + std::to_string(i) + extension));
      t::WriteBytes(files.back(), bytes);
    }
  }
};

// A function-local static, because the library may call a benchmark function several times while
// it looks for an iteration count.
Folder& TheFolder() {
  static Folder folder;
  return folder;
}

void BM_ReadFileInfo(benchmark::State& state) {
  const auto& files = TheFolder().files;
  std::size_t fargo = 0;
  vantora::bench::Stopwatch watch;
  for (auto _ : state) {
    watch.Start();
    for (const auto& file : files) {
      vantora::VariableFileType info;
      info.FileName = file;
      vantora::ReadFileInfo(info);
      // The sum gives the check after the loop something to test: it stays 0 if no file's
      // libraries were found.
      fargo += info.LibraryCount;
      benchmark::DoNotOptimize(info.Kind);
    }
    watch.Stop();
  }
  vantora::bench::Label(state, "files classified, ReadFileInfo on each of 10 000 files", "", "");
  if (fargo == 0) state.SkipWithError("no Fargo program was recognized");
  vantora::bench::ReportFiles(state, static_cast<double>(state.iterations()) * kFiles, watch);
}

void BM_ListFiles(benchmark::State& state) {
  auto& folder = TheFolder();
  vantora::TypeNameTable names;
  names[0x0B] = "text";
  vantora::FileListSettings settings;
  settings.ShowExtensions = vantora::ShowExtensionsFor(true, true);
  std::size_t rows = 0;
  vantora::bench::Stopwatch watch;
  for (auto _ : state) {
    watch.Start();
    rows = vantora::ListFiles(folder.dir.path(), settings, names).size();
    watch.Stop();
  }
  vantora::bench::Label(state, "files classified, ListFiles of a 10 000-file folder (filter, rows, sort)", "", "");
  // Holds the row count of the last pass only. The settings have to let all seven kinds through,
  // .txt and .92e included, for it to match.
  if (rows != static_cast<std::size_t>(kFiles)) state.SkipWithError("not every file was listed");
  vantora::bench::ReportFiles(state, static_cast<double>(state.iterations()) * kFiles, watch);
}

BENCHMARK(BM_ReadFileInfo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
