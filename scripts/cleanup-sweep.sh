#!/usr/bin/env bash
# Holds the cleanup command against tools we did not write, on every file of the corpus
# (public and big) that it rewrites, in four modes: plain, --merge-content-streams,
# re-encoding every stream with FlateDecode (options file: reencode-streams), and packing the
# objects into object streams (--object-streams).
# For each output: qpdf --check must report no error and no warning; every page must render
# (pdftoppm -r 40) to the same pixels as the same page of the input; cleaning the output again
# (with the same mode's option) must give the same bytes; extract must give the output the
# input's verdict or a better one.
# Pages whose input does not render are listed, not compared.
# Usage: [MODES="plain packed"] scripts/cleanup-sweep.sh [build dir] [files...]
#   (run by hand; takes a while; MODES picks some of the modes, all by default)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
morvane=$PWD/$build/morvane
corpus=$PWD/../shared/corpus
[ -x "$morvane" ] || { echo "no $morvane" >&2; exit 1; }
[ -f "$corpus/INDEX.tsv" ] || { echo "no corpus at $corpus" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Passwords from the index: path -> user and owner password ("" when unknown or empty).
declare -A upw opw
{
  IFS=$'\t' read -r -a header
  for i in "${!header[@]}"; do
    case ${header[$i]} in
      path) cp=$i ;; user_password) cu=$i ;; owner_password) co=$i ;;
    esac
  done
  while IFS=$'\t' read -r -a f; do
    u=${f[$cu]:-}; o=${f[$co]:-}
    [[ $u == "(unknown)" || $u == "(empty)" ]] && u=""
    [[ $o == "(unknown)" || $o == "(empty)" ]] && o=""
    upw[${f[$cp]}]=$u; opw[${f[$cp]}]=$o
  done
} < "$corpus/INDEX.tsv"

if [ $# -gt 0 ]; then files=("$@"); else
  mapfile -t files < <(cd "$corpus" && ls public/*.pdf big/*.pdf)
fi

declare -A count
fails=()
unrendered=()
inherited=()
note() { fails+=("$1"); echo "FAIL $1"; }

# What qpdf --check finds, one finding a line, without file name, offsets and numbers (which
# renumbering changes); nothing for a clean file.
findings() {
  local pdf=$1; shift
  qpdf "$@" --check "$pdf" 2>&1 | grep -E '^(WARNING|ERROR|qpdf:)' | sed "s|$pdf||g; s/[0-9][0-9]*/#/g" | sort -u
}

# Renders every page of a PDF into dir as PNG; extra arguments go to pdftoppm first.
render() { local dir=$1 pdf=$2; shift 2; mkdir -p "$dir"; timeout 1200 pdftoppm "$@" -r 40 -png "$pdf" "$dir/p" 2>/dev/null; }

read -r -a modes <<< "${MODES:-plain merge reencode packed}"

for rel in "${files[@]}"; do
  in=$corpus/$rel
  opts=$work/opts
  : > "$opts"
  pw=(); qpw=()
  if [ -n "${upw[$rel]:-}" ]; then echo "user-password=${upw[$rel]}" >> "$opts"
    pw=(-upw "${upw[$rel]}"); qpw=(--password="${upw[$rel]}"); fi
  if [ -n "${opw[$rel]:-}" ]; then echo "owner-password=${opw[$rel]}" >> "$opts"
    if [ ${#pw[@]} -eq 0 ]; then pw=(-opw "${opw[$rel]}"); qpw=(--password="${opw[$rel]}"); fi; fi
  rm -rf "$work/in"; input_rendered=0
  for mode in "${modes[@]}"; do
    args=(cleanup --options "$opts")
    again=()
    cp "$opts" "$work/opts-$mode"
    case $mode in
      merge) args+=(--merge-content-streams) ;;
      reencode) echo 'reencode-streams=FlateDecode' >> "$work/opts-$mode" ;;
      packed) args+=(--object-streams); again=(--object-streams) ;;
    esac
    args[2]=$work/opts-$mode
    out=$work/out.pdf; rm -f "$out"
    timeout 1200 "$morvane" "${args[@]}" --out "$out" "$in" > /dev/null 2> "$work/err"
    st=$?
    if [ $st -ne 0 ]; then
      count[refused-$mode]=$((${count[refused-$mode]:-0} + 1))
      [ $st -eq 2 ] && [ ! -e "$out" ] || note "$rel $mode: status $st $(head -c 200 "$work/err")"
      echo "refused $rel $mode: $(head -1 "$work/err" | head -c 160)"
      continue
    fi
    count[rewritten-$mode]=$((${count[rewritten-$mode]:-0} + 1))
    # The full check gives the output the input's verdict or a better one.
    timeout 1200 "$morvane" extract --options "$opts" "$in" > /dev/null 2> "$work/v-in"; vin=$?
    timeout 1200 "$morvane" extract "$out" > /dev/null 2> "$work/v-out"; vout=$?
    if [ $vin -eq $vout ]; then count[verdict-same-$mode]=$((${count[verdict-same-$mode]:-0} + 1))
    elif [ $vout -eq 0 ]; then count[verdict-better-$mode]=$((${count[verdict-better-$mode]:-0} + 1))
      echo "better $rel $mode: input: $(grep -v '^Warning' "$work/v-in" | tail -1 | head -c 160)"
    else note "$rel $mode: extract passes the input, not the output: $(tail -1 "$work/v-out" | head -c 160)"; fi
    found=$(findings "$out")
    if [ -z "$found" ]; then count[qpdf-ok-$mode]=$((${count[qpdf-ok-$mode]:-0} + 1))
    else
      # Only what qpdf already finds in the input is tolerated (damaged content copied as is).
      new=$(comm -23 <(echo "$found") <(findings "$in" "${qpw[@]}"))
      if [ -n "$new" ]; then note "$rel $mode: qpdf --check: $(head -3 <<< "$new" | tr '\n' ' ')"
      else count[qpdf-input-damage-$mode]=$((${count[qpdf-input-damage-$mode]:-0} + 1))
        inherited+=("$rel $mode: $(tr '\n' ' ' <<< "$found" | head -c 200)"); fi
    fi
    timeout 1200 "$morvane" cleanup "${again[@]}" --out "$work/again.pdf" "$out" > /dev/null 2>&1
    if cmp -s "$out" "$work/again.pdf"; then count[stable-$mode]=$((${count[stable-$mode]:-0} + 1))
    else note "$rel $mode: cleaning the output again changes it"; fi
    if [ $input_rendered -eq 0 ]; then render "$work/in" "$in" "${pw[@]}"; input_rendered=1; fi
    rm -rf "$work/o"; render "$work/o" "$out"
    same=0; differ=0
    for a in "$work"/in/p-*.png; do
      [ -e "$a" ] || continue
      b=$work/o/$(basename "$a")
      if [ ! -e "$b" ]; then differ=$((differ + 1)); note "$rel $mode: page $(basename "$a") missing in output"; continue; fi
      if cmp -s "$a" "$b"; then same=$((same + 1)); continue; fi
      # Different PNG bytes: compare the pixels themselves.
      n=${a##*-}; n=$((10#${n%.png}))
      pdftoppm "${pw[@]}" -r 40 -f $n -l $n "$in" "$work/pa" 2>/dev/null
      pdftoppm -r 40 -f $n -l $n "$out" "$work/pb" 2>/dev/null
      if cmp -s "$work"/pa-*.ppm "$work"/pb-*.ppm; then same=$((same + 1)); else
        differ=$((differ + 1)); note "$rel $mode: page $n renders differently"; fi
      rm -f "$work"/pa-*.ppm "$work"/pb-*.ppm
    done
    pages=$(qpdf --show-npages "${qpw[@]}" "$in" 2>/dev/null || true)
    rendered=$(ls "$work/in" | wc -l)
    if [ -n "$pages" ] && [ "$rendered" -lt "$pages" ] && [ "$mode" = "${modes[0]}" ]; then
      unrendered+=("$rel: $((pages - rendered)) of $pages pages do not render from the input")
    fi
    count[pages-same-$mode]=$((${count[pages-same-$mode]:-0} + same))
    count[pages-differ-$mode]=$((${count[pages-differ-$mode]:-0} + differ))
    echo "ok $rel $mode: pages same $same differ $differ"
  done
done

echo
echo "=== summary"
for mode in "${modes[@]}"; do
  printf '%-9s rewritten %3s refused %3s qpdf-clean %3s qpdf-input-damage-only %3s stable %3s pages-identical %6s pages-different %s\n' \
    "$mode" "${count[rewritten-$mode]:-0}" "${count[refused-$mode]:-0}" "${count[qpdf-ok-$mode]:-0}" \
    "${count[qpdf-input-damage-$mode]:-0}" \
    "${count[stable-$mode]:-0}" "${count[pages-same-$mode]:-0}" "${count[pages-differ-$mode]:-0}"
done
echo "outputs where qpdf finds only what it finds in the input:"; printf '  %s\n' "${inherited[@]}"
echo "inputs that do not render:"; printf '  %s\n' "${unrendered[@]}"
echo "failures: ${#fails[@]}"; printf '  %s\n' "${fails[@]}"
[ ${#fails[@]} -eq 0 ]
