#!/usr/bin/env bash
# Rewriting each big corpus file, side by side in one run: morvane cleanup against
# `qpdf in out` and `mutool clean in out`, wall time (s) and peak memory (KiB) from
# /usr/bin/time, plus the CPU time (user + system, s) that a loaded machine does not distort,
# plain, merging each page's content streams (morvane --merge-content-streams, qpdf
# --coalesce-contents; mutool has no such option and runs plain), and packing objects into
# object streams (morvane --object-streams, qpdf --object-streams=generate, mutool clean -z).
# Then the sizes of the outputs (bytes): the input, morvane cleanup plain and packed, qpdf's
# default rewrite (which keeps the input's object streams) and qpdf generating object streams.
# Usage: bench/cleanup_bench.sh [build dir] [files...]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
morvane=$PWD/$build/morvane
corpus=$PWD/../shared/corpus
if [ $# -gt 0 ]; then files=("$@"); else files=("$corpus"/big/*.pdf); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "wall KiB cpu" for one run, or "failed" with its status.
measure() {
  /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" > /dev/null 2> "$work/err"
  local st=$?
  if [ $st -ne 0 ]; then echo "failed($st) - -"; else
    read -r e m u s < "$work/time"
    echo "$e $m $(echo "$u + $s" | bc)"
  fi
}

# Size of a file, or "-" when there is none.
size_of() { stat -c %s "$1" 2> /dev/null || echo -; }

declare -A size
printf '%-20s %-6s | %8s %8s %7s | %8s %8s %7s | %8s %8s %7s\n' file mode \
  morvane_s KiB cpu_s qpdf_s KiB cpu_s mutool_s KiB cpu_s
for f in "${files[@]}"; do
  name=$(basename "$f")
  # One untimed read first, so that every tool finds the file in the page cache.
  cat "$f" > /dev/null
  size[$name-input]=$(size_of "$f")
  for mode in plain merge packed; do
    rm -f "$work/m.pdf" "$work/q.pdf" "$work/u.pdf"
    case $mode in
      plain)
        m=$(measure "$morvane" cleanup --out "$work/m.pdf" "$f")
        q=$(measure qpdf "$f" "$work/q.pdf")
        u=$(measure mutool clean "$f" "$work/u.pdf") ;;
      merge)
        m=$(measure "$morvane" cleanup --merge-content-streams --out "$work/m.pdf" "$f")
        q=$(measure qpdf --coalesce-contents "$f" "$work/q.pdf")
        u=$(measure mutool clean "$f" "$work/u.pdf") ;;
      packed)
        m=$(measure "$morvane" cleanup --object-streams --out "$work/m.pdf" "$f")
        q=$(measure qpdf --object-streams=generate "$f" "$work/q.pdf")
        u=$(measure mutool clean -z "$f" "$work/u.pdf") ;;
    esac
    size[$name-morvane-$mode]=$(size_of "$work/m.pdf")
    size[$name-qpdf-$mode]=$(size_of "$work/q.pdf")
    # shellcheck disable=SC2086 # each result is three words
    printf '%-20s %-6s | %8s %8s %7s | %8s %8s %7s | %8s %8s %7s\n' "$name" $mode $m $q $u
  done
done

echo
printf '%-20s | %10s | %10s %10s | %10s %10s\n' file input cleanup --obj-strm qpdf generate
for f in "${files[@]}"; do
  name=$(basename "$f")
  printf '%-20s | %10s | %10s %10s | %10s %10s\n' "$name" "${size[$name-input]}" \
    "${size[$name-morvane-plain]}" "${size[$name-morvane-packed]}" "${size[$name-qpdf-plain]}" \
    "${size[$name-qpdf-packed]}"
done
