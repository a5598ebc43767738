#!/usr/bin/env bash
# The full check side by side with qpdf --check on the big corpus files, in one run: wall time
# and peak memory of each (best of three), with how each ended.
# Usage: bench/extract_vs_qpdf.sh [build dir] [files...]   (needs qpdf and the package time)
set -uo pipefail
cd "$(dirname "$0")/.."
morvane=$PWD/${1:-build}/morvane
shift || true
corpus=$PWD/../shared/corpus
if [ $# -gt 0 ]; then files=("$@"); else files=("$corpus"/big/*.pdf); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# best WALL PEAK_KB STATUS of three runs of a command
measure() {
  local best="" peak="" status=0
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$work/t" "$@" >/dev/null 2>"$work/err"
    status=$?
    read -r wall kb < <(tail -1 "$work/t")
    if [ -z "$best" ] || (($(echo "$wall < $best" | bc))); then best=$wall; fi
    peak=$kb
  done
  echo "$best $peak $status"
}

printf '%-22s %8s | %9s %9s %s | %9s %9s %s\n' file "size MB" "ours s" "ours MB" st \
  "qpdf s" "qpdf MB" st
for f in "${files[@]}"; do
  read -r ow om os < <(measure "$morvane" extract "$f")
  ours_msg=$(grep -v '^Warning' "$work/err" | tail -1 | cut -c1-70)
  read -r qw qm qs < <(measure qpdf --check "$f")
  printf '%-22s %8.1f | %9s %9.1f %s | %9s %9.1f %s\n' "$(basename "$f")" \
    "$(echo "$(stat -c %s "$f") / 1048576" | bc -l)" "$ow" "$(echo "$om / 1024" | bc -l)" "$os" \
    "$qw" "$(echo "$qm / 1024" | bc -l)" "$qs"
  [ -n "$ours_msg" ] && echo "    ours stopped: $ours_msg"
done
