#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in the normal build and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. Builds and checks the Debian
# package from the normal build, then builds and runs the Windows samples. Fails if any of them
# fails, and a run that finds no test fails too.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# shellcheck source=scripts/builds.sh
source scripts/builds.sh
jobs=$(nproc)
failed=()

run_suite() {
  local dir=$1
  shift
  echo "=== build $dir $*"
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  echo "=== test $dir"
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j"$jobs") || failed+=("$dir")
}

run_suite "$normal_dir" "${normal_options[@]}"
echo "=== Debian package"
bash scripts/package.sh "$normal_dir" || failed+=("package")
run_suite "$asan_dir" "${asan_options[@]}"

if [ -f samples/test.sh ]; then
  echo "=== Windows samples"
  bash samples/test.sh || failed+=("samples")
fi

if [ "${#failed[@]}" -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All test runs passed."
