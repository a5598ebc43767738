#!/usr/bin/env bash
# Throughput of morvane-batch over the corpus, side by side in one run:
#   loop    a plain shell loop running morvane extract and morvane stats on each file, with the
#           options the runner gives them (every fault, the JSON report)
#   xargs-PN  the same loop spread over the N cores by xargs -P: the ceiling of this machine
#   serial  morvane-batch --serial: the same work as a cluster worker does (hash, both runs under
#           the limits, one JSON line), one file after the other, no Dask
#   cluster morvane-batch with its default engine, a local Dask cluster of one worker per core
# and first, how far the machine itself scales: the same morvane runs one after the other, then
# as many streams of them as cores at once (no file system or scheduling in the way).
# Every figure is the wall time of the whole command, start-up of Python and of the cluster
# included. Each pass over the corpus is repeated REPEATS times (names made distinct with
# symbolic links), so that the cluster's start-up weighs what it would in a long run. No
# passwords: every mode does the same work.
#
# Usage: bench/batch_bench.sh [MORVANE] [CORPUS] [REPEATS...]
#   defaults: build/morvane, ../shared/corpus, "1 8"
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
morvane=$(realpath "${1:-$repo/build/morvane}")
corpus=$(realpath "${2:-$repo/../shared/corpus}")
shift $(($# < 2 ? $# : 2))
repeats=("$@")
[[ ${#repeats[@]} -gt 0 ]] || repeats=(1 8)
runner=$repo/batch/morvane_batch.py
python=/usr/bin/python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mapfile -t files < <(find "$corpus/public" "$corpus/big" -name '*.pdf' -type f | sort)
if [[ ${#files[@]} -eq 0 ]]; then
  echo "no PDF file under $corpus" >&2
  exit 1
fi

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.2f", n / s }'; }

echo "morvane: $morvane"
echo "corpus: $corpus, public/ and big/: ${#files[@]} files," \
  "$(du -chL "${files[@]}" | tail -1 | cut -f1)"
echo "cores: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# The machine's own scaling: N streams of the same runs against one stream, on the file that
# takes longest (long runs) and the smallest (start-up bound).
cores=$(nproc)
slowest="" longest=0
for f in "${files[@]}"; do
  t0=$(now); "$morvane" stats "$f" >/dev/null 2>&1 || true; t1=$(now)
  if awk -v a="$(seconds "$t0" "$t1")" -v b="$longest" 'BEGIN { exit !(a > b) }'; then
    slowest=$f longest=$(seconds "$t0" "$t1")
  fi
done
smallest=$(ls -Sr "${files[@]}" | head -1)
stream() { for ((k = 0; k < $2; k++)); do "$morvane" stats "$1" >/dev/null 2>&1 || true; done; }
printf '\n%-40s %6s %12s %12s %8s\n' "machine scaling (morvane stats)" runs "1 stream s" \
  "$cores streams s" speedup
for f in "$slowest" "$smallest"; do
  runs=$([[ $f = "$slowest" ]] && echo 6 || echo 150)
  t0=$(now); stream "$f" "$runs"; t1=$(now)
  one=$(seconds "$t0" "$t1")
  t0=$(now)
  for ((c = 0; c < cores; c++)); do stream "$f" "$runs" & done
  wait
  t1=$(now)
  all=$(seconds "$t0" "$t1")
  printf '%-40s %6d %12s %12s %8s\n' "$(basename "$f") ($(du -hL "$f" | cut -f1))" "$runs" "$one" \
    "$all" "$(awk -v a="$one" -v b="$all" -v c="$cores" 'BEGIN { printf "%.2f", c * a / b }')"
done

printf '\n%-8s %-8s %7s %10s %9s %9s\n' repeats mode files seconds files/s vs-loop
for r in "${repeats[@]}"; do
  dir=$work/x$r
  list=$dir/files.txt
  mkdir -p "$dir"
  : >"$list"
  for ((i = 0; i < r; i++)); do
    for f in "${files[@]}"; do
      link=$dir/$i-$(basename "$(dirname "$f")")-$(basename "$f")
      ln -s "$f" "$link"
      echo "$link" >>"$list"
    done
  done
  n=$(wc -l <"$list")

  t0=$(now)
  while read -r f; do
    "$morvane" extract --all-errors --max-errors 10000 --json - "$f" >/dev/null 2>&1 || true
    "$morvane" stats --json - "$f" >/dev/null 2>&1 || true
  done <"$list"
  t1=$(now)
  loop=$(seconds "$t0" "$t1")
  printf '%-8s %-8s %7d %10s %9s %9s\n' "$r" loop "$n" "$loop" "$(rate "$n" "$loop")" 1.00

  # The same loop spread over every core by xargs: what the machine gives at best.
  t0=$(now)
  xargs -P "$(nproc)" -n 1 -d '\n' sh -c '"$0" extract --all-errors --max-errors 10000 --json - \
    "$1" >/dev/null 2>&1; "$0" stats --json - "$1" >/dev/null 2>&1; true' "$morvane" <"$list"
  t1=$(now)
  s=$(seconds "$t0" "$t1")
  printf '%-8s %-8s %7d %10s %9s %9s\n' "$r" "xargs-P$(nproc)" "$n" "$s" "$(rate "$n" "$s")" \
    "$(awk -v a="$loop" -v b="$s" 'BEGIN { printf "%.2f", a / b }')"

  for mode in serial cluster; do
    extra=()
    [[ $mode = cluster ]] || extra=(--serial)
    t0=$(now)
    "$python" "$runner" --morvane "$morvane" --no-progress -o "$dir/$mode.jsonl" \
      --list "$list" "${extra[@]}" >"$dir/$mode.out"
    t1=$(now)
    s=$(seconds "$t0" "$t1")
    printf '%-8s %-8s %7d %10s %9s %9s\n' "$r" "$mode" "$(wc -l <"$dir/$mode.jsonl")" "$s" \
      "$(rate "$n" "$s")" "$(awk -v a="$loop" -v b="$s" 'BEGIN { printf "%.2f", a / b }')"
  done
  sed -n 's/^  (/           cluster: (/p' "$dir/cluster.out"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
