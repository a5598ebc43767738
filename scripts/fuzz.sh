#!/usr/bin/env bash
# Fuzzes one target for a number of seconds: scripts/fuzz.sh TARGET SECONDS [libFuzzer options].
# Builds the fuzz build (build-fuzz, clang with AddressSanitizer and UndefinedBehaviorSanitizer)
# when needed. New inputs go to build-fuzz/fuzz/corpus/TARGET; the seeds copied at configure time
# are read from build-fuzz/fuzz/seeds/TARGET; crashes, hangs and out-of-memory inputs are written
# to build-fuzz/fuzz/findings/TARGET. Runs at the lowest priority: the machine is shared.
# Installs what the fuzz build needs when it is missing (scripts/install-deps.sh: clang-14 and its
# libFuzzer, the libraries); uses ccache only when it is there.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options]" >&2
  exit 1
fi
target=$1
seconds=$2
shift 2
build=${MORVANE_FUZZ_BUILD:-build-fuzz}

# The modules the targets reach.
modules="util/*;data/*;parser/*;stream/*;crypto/*;file/*;params/*;stats/*;type/*;graph/*"
modules="$modules;contentstream/*;tools/*"
# libclang-rt-14-dev holds libFuzzer and the sanitizer runtimes of clang 14.
bash scripts/install-deps.sh cmake make pkg-config zlib1g-dev libncurses-dev libssl-dev clang-14 \
  libclang-rt-14-dev
launcher=
if command -v ccache >/dev/null; then
  launcher=ccache
fi
# Configured again when the cache names a launcher that is not (or no longer) there.
if [ ! -f "$build/CMakeCache.txt" ] ||
  ! grep -qx "CMAKE_CXX_COMPILER_LAUNCHER:STRING=$launcher" "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DMORVANE_FUZZ=ON -DMORVANE_TESTS=OFF \
    -DMORVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER:STRING="$launcher" -DMORVANE_ONLY="$modules"
fi
nice -n 19 cmake --build "$build" -j2 --target "fuzz_$target"

corpus=$build/fuzz/corpus/$target
findings=$build/fuzz/findings/$target
mkdir -p "$corpus" "$findings"
# Every output of the target itself (messages, listings) is closed off; the fuzzer's own report
# and the sanitizers' still print.
exec nice -n 19 "$build/fuzz/$target" -dict=fuzz/pdf.dict -rss_limit_mb=2048 -timeout=10 \
  -max_total_time="$seconds" -close_fd_mask=3 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$@" "$corpus" "$build/fuzz/seeds/$target"
