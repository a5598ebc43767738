#!/usr/bin/env bash
# How the commands scale with the number of objects: synthetic files of 100,000, 1,000,000 and
# 3,000,000 objects (bench/gen_big_pdf.py), and for each the wall time, CPU time (user + system),
# user time and peak memory of xref, object (the last object), a full read (findname of an absent
# name), stats, extract and extract --all-errors, with qpdf --check and mutool info on the same
# file side by side.
#
# Usage: bench/scale_bench.sh [program ...]
#   Each program is a build folder (its morvane is run) or a morvane executable; several are
#   measured side by side in one run (the version before a change and the one after, say).
#   Default: build.
# Environment:
#   SCALE_DIR   folder of the generated files, kept and reused from one run to the next (default:
#               a temporary folder, removed at the end)
#   SCALE_SIZES numbers of objects (default "100000 1000000 3000000")
#   SCALE_RUNS  runs of each command; each figure is the best of them (default 1)
#   SCALE_CMDS  morvane commands (default "xref object findname stats extract all-errors";
#               all-errors is extract --all-errors)
# Needs the package time for /usr/bin/time; qpdf and mutool (scripts/install-deps.sh qpdf
# mupdf-tools) are skipped when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

programs=()
for p in "${@:-build}"; do
  if [[ -d $p ]]; then
    p=$p/morvane
  fi
  programs+=("$(realpath "$p")")
done
if [[ -n ${SCALE_DIR:-} ]]; then
  dir=$SCALE_DIR
  mkdir -p "$dir"
else
  dir=$(mktemp -d)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"; [[ -n ${SCALE_DIR:-} ]] || rm -rf "$dir"' EXIT
runs=${SCALE_RUNS:-1}

# Best of the runs of one command: "wall cpu user peak_kb status", each figure its own minimum.
measure() {
  local best_wall='' best_cpu='' best_user='' best_kb='' status=0 wall kb user sys cpu i
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%e %M %U %S' -o "$work/t" "$@" >/dev/null 2>"$work/err" && status=0 ||
      status=$?
    read -r wall kb user sys < <(tail -1 "$work/t")
    cpu=$(echo "$user + $sys" | bc -l)
    best_wall=$(min "$best_wall" "$wall")
    best_cpu=$(min "$best_cpu" "$cpu")
    best_user=$(min "$best_user" "$user")
    best_kb=$(min "$best_kb" "$kb")
  done
  echo "$best_wall $best_cpu $best_user $best_kb $status"
}

min() {
  if [[ -z $1 ]] || (($(echo "$2 < $1" | bc -l))); then
    echo "$2"
  else
    echo "$1"
  fi
}

row() {
  local n=$1 label=$2 wall cpu user kb status
  shift 2
  read -r wall cpu user kb status < <(measure "$@")
  printf '%-9s %-34s %8.2f %8.2f %8.2f %9.1f %s\n' "$n" "$label" "$wall" "$cpu" "$user" \
    "$(echo "$kb / 1024" | bc -l)" "$status"
}

echo "best of $runs run(s) each; cpu = user + system"
printf '%-9s %-34s %8s %8s %8s %9s %s\n' objects command "wall s" "cpu s" "user s" "peak MB" \
  status
for n in ${SCALE_SIZES:-100000 1000000 3000000}; do
  file=$dir/big$n.pdf
  if [[ ! -s $file ]]; then
    python3 bench/gen_big_pdf.py "$n" "$file.part" >/dev/null
    mv "$file.part" "$file"
  fi
  last=$("${programs[0]}" xref "$file" | sed -n 's/^(\([0-9]*\), .*/\1/p' | sort -n | tail -1)
  for cmd in ${SCALE_CMDS:-xref object findname stats extract all-errors}; do
    case $cmd in
      object) args=(object --num "$last") ;;
      findname) args=(findname --name NoSuchName) ;;
      all-errors) args=(extract --all-errors) ;;
      *) args=("$cmd") ;;
    esac
    for p in "${programs[@]}"; do
      label="$cmd"
      if ((${#programs[@]} > 1)); then
        label="$cmd ($(basename "$(dirname "$p")")/$(basename "$p"))"
      fi
      row "$n" "${label:0:34}" "$p" "${args[@]}" "$file"
    done
  done
  if command -v qpdf >/dev/null; then
    row "$n" "qpdf --check" qpdf --check "$file"
  fi
  if command -v mutool >/dev/null; then
    row "$n" "mutool info" mutool info "$file"
  fi
  echo "  ($(($(stat -L -c %s "$file") / 1024 / 1024)) MB file, last object $last)"
done
