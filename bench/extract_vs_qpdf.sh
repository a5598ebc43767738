#!/usr/bin/env bash
# The full check side by side with qpdf --check on the big corpus files, in one run: wall time
# and peak memory of each (best of three), with how each ended. When the program has
# --all-errors, the check that goes on after every fault (types, trees and every content stream)
# is measured too, with the number of faults it found, the ratio of its wall time to qpdf's and
# how its peak memory compares with qpdf's plus the file's size.
# Usage: bench/extract_vs_qpdf.sh [build dir] [files...]   (needs qpdf and the package time)
set -uo pipefail
cd "$(dirname "$0")/.."
morvane=$PWD/${1:-build}/morvane
shift || true
corpus=$PWD/../shared/corpus
if [ $# -gt 0 ]; then files=("$@"); else files=("$corpus"/big/*.pdf); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
all_errors=0
if "$morvane" extract --help | grep -q -- --all-errors; then all_errors=1; fi

# best WALL PEAK_KB STATUS of three runs of a command
measure() {
  local best="" peak="" status=0
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$work/t" "$@" >"$work/out" 2>"$work/err"
    status=$?
    read -r wall kb < <(tail -1 "$work/t")
    if [ -z "$best" ] || (($(echo "$wall < $best" | bc))); then best=$wall; fi
    peak=$kb
  done
  echo "$best $peak $status"
}

mb() { echo "$1 / 1024" | bc -l; }

printf '%-22s %8s | %9s %9s %s' file "size MB" "ours s" "ours MB" st
if ((all_errors)); then
  printf ' | %9s %9s %s %6s' "all s" "all MB" st faults
fi
printf ' | %9s %9s %s' "qpdf s" "qpdf MB" st
if ((all_errors)); then printf ' | %10s %s' "all/qpdf" "mem <= qpdf+size"; fi
printf '\n'
for f in "${files[@]}"; do
  size=$(stat -c %s "$f")
  read -r ow om os < <(measure "$morvane" extract "$f")
  ours_msg=$(grep -v '^Warning' "$work/err" | tail -1 | cut -c1-70)
  if ((all_errors)); then
    read -r aw am as < <(measure "$morvane" extract --all-errors "$f")
    faults=$(tail -1 "$work/out" | sed -n 's/ error(s) found//p')
    faults=${faults:-0}
  fi
  read -r qw qm qs < <(measure qpdf --check "$f")
  printf '%-22s %8.1f | %9s %9.1f %s' "$(basename "$f")" "$(echo "$size / 1048576" | bc -l)" \
    "$ow" "$(mb "$om")" "$os"
  if ((all_errors)); then
    printf ' | %9s %9.1f %s %6s' "$aw" "$(mb "$am")" "$as" "$faults"
  fi
  printf ' | %9s %9.1f %s' "$qw" "$(mb "$qm")" "$qs"
  if ((all_errors)); then
    budget=$((qm + size / 1024))
    printf ' | %10.2f %s' "$(echo "$aw / $qw" | bc -l)" \
      "$( ((am <= budget)) && echo "yes ($(printf '%.1f' "$(mb "$budget")") MB)" || echo "NO")"
  fi
  printf '\n'
  [ -n "$ours_msg" ] && echo "    ours stopped: $ours_msg"
done
