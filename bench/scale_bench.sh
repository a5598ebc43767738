#!/usr/bin/env bash
# How the commands scale with the number of objects: generates synthetic files of 100,000 and
# 1,000,000 objects (bench/gen_big_pdf.py) and prints the wall and CPU time and peak memory of xref,
# object (the last object), stats and extract on each, side by side.
# Usage: bench/scale_bench.sh [build dir]   (needs the package time for /usr/bin/time)
set -euo pipefail
cd "$(dirname "$0")/.."
morvane=$PWD/${1:-build}/morvane
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-10s %-8s %8s %8s %10s %s\n' objects command "wall s" "cpu s" "peak MB" status
for n in 100000 1000000; do
  file=$work/$n.pdf
  python3 bench/gen_big_pdf.py "$n" "$file" >/dev/null
  last=$("$morvane" xref "$file" | sed -n 's/^(\([0-9]*\), .*/\1/p' | sort -n | tail -1)
  size=$(stat -c %s "$file")
  for cmd in xref "object --num $last" stats extract; do
    # shellcheck disable=SC2086
    /usr/bin/time -f '%e %M %U %S' -o "$work/t" "$morvane" $cmd "$file" >/dev/null 2>"$work/err" &&
      status=0 || status=$?
    read -r wall kb user sys <"$work/t"
    printf '%-10s %-8s %8s %8.2f %10.1f %s\n' "$n" "${cmd%% *}" "$wall" "$(echo "$user + $sys" | bc -l)" \
      "$(echo "$kb / 1024" | bc -l)" "$status"
  done
  echo "  ($((size / 1024 / 1024)) MB file, last object $last)"
done
