#!/usr/bin/env bash
# Reading speed and memory side by side with the peer tools, in one run, on every big corpus file:
#   object --num N   against  qpdf --show-object=N  and  mutool show FILE N
#   xref             against  qpdf --show-xref
#   whole read with every stream decoded (build/bench/morvane_read)  against  qpdf --check
# Each cell is the median wall time of 5 runs (the runs of all tools interleaved, so that a
# burst of load on the shared machine hits them alike), the median processor time (perf stat's
# task clock, steadier than wall time when the machine is busy) and the peak resident memory of
# the process (/usr/bin/time), which counts the pages of the mapped input file. Ratios are ours
# over the other tool's, wall time then processor time.
#
# Needs the Debian packages qpdf, mupdf-tools, linux-perf and time, and a build with the benchmarks.
#
# usage: bench/reading_vs_peers.sh [--build DIR] [--before DIR] [--runs N] [FILE...]
#   --build DIR   build directory holding morvane and bench/morvane_read (default: build)
#   --before DIR  another build (say, of main) measured in the same run, in a column of its own
#   FILE...       PDF files (default: every file of ../shared/corpus/big)
# N for `object` is the first entry from the middle of the file's cross-reference listing on (in
# use or compressed, in effect) that reads without error, and 5000 for pgfmanual.pdf, the case
# of the original report.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
before=
runs=5
files=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --before) before=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0"; exit 0 ;;
    *) files+=("$1"); shift ;;
  esac
done
if [[ ${#files[@]} -eq 0 ]]; then
  files=("$here"/../shared/corpus/big/*.pdf)
fi
for tool in qpdf mutool perf /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
for dir in "$build" ${before:+"$before"}; do
  for bin in morvane bench/morvane_read; do
    [[ -x $dir/$bin ]] || { echo "missing $dir/$bin (build with -DMORVANE_BENCH=ON)" >&2; exit 1; }
  done
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# run NAME CMD...: one run, appending "wall_us cpu_s kilobytes exit_status" to $tmp/NAME.
run() {
  local name=$1
  shift
  local start end
  start=$(date +%s%N)
  local status=0
  perf stat -x, -e task-clock -o "$tmp/cpu" /usr/bin/time -f %M -o "$tmp/mem" "$@" \
    >/dev/null 2>&1 || status=$?
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(awk -F, '/task-clock/ { print $1 / 1000 }' "$tmp/cpu")" \
    "$(tail -n 1 "$tmp/mem") $status" >>"$tmp/$name"
}

# median NAME: "wall_s cpu_s peak_MB" of the runs of NAME (medians, largest peak).
median() {
  local k=$(( (runs + 1) / 2 ))
  local wall cpu mem
  wall=$(cut -d' ' -f1 "$tmp/$1" | sort -n | sed -n "${k}p")
  cpu=$(cut -d' ' -f2 "$tmp/$1" | sort -g | sed -n "${k}p")
  mem=$(cut -d' ' -f3 "$tmp/$1" | sort -n | tail -n 1)
  awk -v w="$wall" -v c="$cpu" -v m="$mem" 'BEGIN { printf "%.3f %.3f %.0f", w / 1e6, c, m / 1024 }'
}

# measure WORK FILE -- LABEL CMD... [-- LABEL CMD...]...: interleaved runs, then one table row.
measure() {
  local work=$1 file=$2
  shift 2
  local labels=() cmds=() current=()
  while [[ $# -gt 0 ]]; do
    if [[ $1 == -- ]]; then
      [[ ${#current[@]} -gt 0 ]] && cmds+=("${current[*]@Q}")
      labels+=("$2")
      current=()
      shift 2
    else
      current+=("$1")
      shift
    fi
  done
  cmds+=("${current[*]@Q}")
  rm -f "$tmp"/t*
  for ((r = 0; r < runs; ++r)); do
    for i in "${!cmds[@]}"; do
      eval "run t$i ${cmds[$i]}"
    done
  done
  local row="| $work | $(basename "$file")"
  local ours_wall= ours_cpu= status
  for i in "${!cmds[@]}"; do
    read -r wall cpu mb <<<"$(median "t$i")"
    [[ -z $ours_wall ]] && ours_wall=$wall && ours_cpu=$cpu
    row+=" | ${labels[$i]} $wall s (cpu $cpu s), $mb MB"
    # A run that fails (a file the tool rejects) is marked with its exit status.
    status=$(cut -d' ' -f4 "$tmp/t$i" | sort -n | tail -n 1)
    [[ $status -ne 0 ]] && row+=" (exit $status)"
    if [[ $i -gt 0 ]]; then
      row+=$(awk -v a="$ours_wall" -v b="$wall" -v c="$ours_cpu" -v d="$cpu" \
        'BEGIN { printf " [%.2fx, cpu %.2fx]", a / b, c / d }')
    fi
  done
  echo "$row |"
}

echo "Median of $runs runs; [ratios] are morvane's time over the other tool's (wall, cpu)."
echo "| work | file | morvane, then the others: wall time (processor time), peak memory [ratios] |"
echo "|---|---|---|"
for f in "${files[@]}"; do
  size_mb=$(awk -v b="$(stat -c %s "$f")" 'BEGIN { printf "%.1f", b / 1048576 }')
  if [[ $(basename "$f") == pgfmanual.pdf ]]; then
    num=5000
  else
    # From the middle on, the first object that reads without error.
    num=
    for n in $("$build/morvane" xref "$f" | awk '/^\(/ && !/not used/ { gsub(/[(,]/, "", $1); n[++c] = $1 }
        END { for (i = int((c + 1) / 2); i <= c; i += 7) print n[i] }'); do
      if "$build/morvane" object --num "$n" "$f" >/dev/null 2>&1; then
        num=$n
        break
      fi
    done
    [[ -n $num ]] || { echo "no readable object in $f" >&2; continue; }
  fi
  old=()
  [[ -n $before ]] && old=(-- before "$before/morvane" object --num "$num" "$f")
  measure "object --num $num" "$f" -- morvane "$build/morvane" object --num "$num" "$f" \
    "${old[@]}" -- qpdf qpdf "--show-object=$num" "$f" -- mutool mutool show "$f" "$num"
  [[ -n $before ]] && old=(-- before "$before/morvane" xref "$f")
  measure xref "$f" -- morvane "$build/morvane" xref "$f" "${old[@]}" -- qpdf qpdf --show-xref "$f"
  [[ -n $before ]] && old=(-- before "$before/bench/morvane_read" "$f")
  measure "read, streams decoded ($size_mb MB file)" "$f" -- morvane "$build/bench/morvane_read" \
    "$f" "${old[@]}" -- qpdf qpdf --check "$f"
done
