// What the benchmarks that read whole files share: one timed read of a file by the relaxed reader.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "file/file.hpp"

namespace morvane::bench {

// Reads the whole file at path into a document, which is then dropped. A failure marks the
// benchmark skipped with its message and answers false, so the caller ends its loop.
inline bool read_file(benchmark::State& state, const std::string& path) {
  Stats stats = stats::create();
  try {
    const Document doc = file::parse_file(path, stats);
    benchmark::DoNotOptimize(doc.objects.size());
    return true;
  } catch (const Error& e) {
    state.SkipWithError(e.render().c_str());
    return false;
  }
}

}  // namespace morvane::bench
