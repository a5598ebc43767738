#!/usr/bin/env bash
# Installs what is missing, builds morvane and runs the full check on the sample PDF.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF
cmake --build build -j"$(nproc)" --target morvane

sample=tests/fixtures/sample.pdf
echo "\$ build/morvane extract $sample"
status=0
build/morvane extract "$sample" || status=$?
echo "morvane exited with status $status"
