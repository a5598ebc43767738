#!/usr/bin/env bash
# Installs what is missing, builds morvane and runs it on the sample PDF.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# shellcheck source=scripts/builds.sh
source scripts/builds.sh
# The normal build of scripts/test.sh, with the same settings, so that neither script undoes or
# repeats the other's work; only the program and its manual page are built here.
cmake -S . -B "$normal_dir" "${normal_options[@]}"
cmake --build "$normal_dir" -j"$(nproc)" --target morvane docs

sample=tests/fixtures/sample.pdf
out=$normal_dir/demo
mkdir -p "$out"
# The full check of the sample, writing its reference graph for graphviz and for the viewer page,
# and the inferred type of every object under the name the page looks for; then its statistics.
run() {
  echo "\$ $*"
  "$@"
}
run "$normal_dir/morvane" extract --dot "$out/sample.dot" --visjs "$out/graph.js" \
  --types "$out/graph.types" "$sample"
run "$normal_dir/morvane" stats "$sample"
# The viewer page reads graph.js beside it, and graph.types when it is served or picked.
cp share/morvane-graph.html share/vis-network.min.js "$out/"
echo
echo "Inferred types: $out/graph.types"
if command -v dot >/dev/null; then
  dot -Tsvg "$out/sample.dot" -o "$out/sample.svg"
  echo "Reference graph: $out/sample.svg (open it in a browser)"
else
  echo "Reference graph: $out/sample.dot (install graphviz to draw it: dot -Tsvg)"
fi
echo "Interactive graph: open $out/morvane-graph.html in a browser (pick graph.types to colour it)"
echo "The manual: man -l $normal_dir/doc/morvane.1"
