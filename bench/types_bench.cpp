// Type inference on large real files, beside the reading that it follows: for each file of
// MORVANE_BENCH_DIR (default: the big files of the corpus), reading the whole document
// (relaxed, streams left encoded, as the checking run reads it) and inferring its types alone
// (definitions loaded and checked, then the whole work list), plus loading the definitions alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file/file.hpp"
#include "params/params.hpp"
#include "readfile.hpp"
#include "type/typechecker.hpp"

namespace morvane {
namespace {

std::string bench_dir() {
  const char* dir = std::getenv("MORVANE_BENCH_DIR");
  return dir != nullptr ? dir : MORVANE_CORPUS "/big";
}

void BM_Read(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    if (!bench::read_file(state, path)) {
      break;
    }
  }
}

void BM_Infer(benchmark::State& state, const std::string& path) {
  Stats stats = stats::create();
  Document doc;
  try {
    doc = file::parse_file(path, stats);
  } catch (const Error& e) {
    state.SkipWithError(e.render().c_str());
    return;
  }
  size_t typed = 0;
  std::string failure;
  for (auto _ : state) {
    try {
      typed = typechecker::check(doc, stats).size();
    } catch (const Error& e) {
      // A failing file is timed up to its first error.
      failure = e.render();
    }
  }
  state.counters["objects"] = static_cast<double>(doc.objects.size());
  state.counters["typed"] = static_cast<double>(typed);
  if (!failure.empty()) {
    state.SetLabel(failure.substr(0, failure.size() - 1));
  }
}

void BM_LoadDefinitions(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(typechecker::init().pool.classes.size());
  }
}

BENCHMARK(BM_LoadDefinitions)->Unit(benchmark::kMicrosecond);

// One pair of benchmarks per file, registered before the benchmarks run.
const bool kRegistered = [] {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(bench_dir(), ec)) {
    if (e.path().extension() == ".pdf") {
      files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    const std::string name = f.filename().string();
    benchmark::RegisterBenchmark(("BM_Read/" + name).c_str(), BM_Read, f.string())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Infer/" + name).c_str(), BM_Infer, f.string())
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace morvane
