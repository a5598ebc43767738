#!/usr/bin/env bash
# Installs what is missing, builds morvane and runs the full check on the sample PDF.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF
cmake --build build -j"$(nproc)" --target morvane

sample=tests/fixtures/sample.pdf
# The full check (extract) comes with the type checker; until then show the cross-reference
# table, the trailer and one object of the sample.
for args in "xref $sample" "trailer $sample" "object --num 3 $sample"; do
  echo "\$ build/morvane $args"
  # shellcheck disable=SC2086
  build/morvane $args
done
