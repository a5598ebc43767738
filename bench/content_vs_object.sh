#!/usr/bin/env bash
# Content-stream checking beside the relaxed object grammar, on the same file, in one run:
# the decoded page contents through lexer, grammar and state machine (BM_Content*), and every
# object of an uncompressed copy of the file through the object lexer and grammar
# (BM_RelaxedEveryObject). Both report bytes per second.
#   bench/content_vs_object.sh FILE.pdf [BUILD_DIR [BENCHMARK OPTIONS...]]
set -euo pipefail

pdf=${1:?usage: content_vs_object.sh FILE.pdf [BUILD_DIR [BENCHMARK OPTIONS...]]}
build=${2:-build-bench}
shift $(($# < 2 ? $# : 2))
root=$(cd "$(dirname "$0")/.." && pwd)

if [ ! -x "$build/bench/morvane_bench" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build "$build" -j2 --target morvane_bench
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Streams uncompressed and no object streams, so every object is text at its offset.
qpdf --qdf --stream-data=uncompress --object-streams=disable "$pdf" "$tmp/qdf.pdf"

MORVANE_CONTENT_BENCH_PDF="$pdf" MORVANE_PARSER_BENCH_PDF="$tmp/qdf.pdf" \
  "$build/bench/morvane_bench" --benchmark_filter='BM_Content|BM_RelaxedEveryObject' "$@"
