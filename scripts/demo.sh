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
# The full check (extract) comes with the type checker; until then show the cross-reference
# table, the trailer and one object of the sample.
for args in "xref $sample" "trailer $sample" "object --num 3 $sample"; do
  echo "\$ $normal_dir/morvane $args"
  # shellcheck disable=SC2086
  "$normal_dir/morvane" $args
done
echo
echo "The manual: man -l $normal_dir/doc/morvane.1"
