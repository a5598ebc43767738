#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in the normal build and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. Then builds and runs the Windows
# samples. Fails if any of them fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
failed=()

run_suite() {
  local dir=$1
  shift
  echo "=== build $dir $*"
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  echo "=== test $dir"
  (cd "$dir" && ctest --output-on-failure -j"$jobs") || failed+=("$dir")
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE=OFF
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF

if [ -f samples/test.sh ]; then
  echo "=== Windows samples"
  bash samples/test.sh || failed+=("samples")
fi

if [ "${#failed[@]}" -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All test runs passed."
