#!/usr/bin/env bash
# The console browser measured as a person meets it, through tmux: the time from start to the
# first screen, beside the xref command and a full read of the same file (findname parses the
# whole document); then the time of an end-of-file jump in the hex view of the whole file and of
# a large decoded stream, beside the same jumps on a tiny file. Finally, whether the browser
# still answers once its file has been emptied on disk (it must never read it again).
#
# Usage: bench/ui_bench.sh [program] [file] [stream object number] [runs]
# The xref command and the full read are measured directly and, like the browser, inside tmux.
# Defaults: build/morvane, ../shared/corpus/big/pgfmanual.pdf, object 4792 (a Flate stream of
# 406,700 decoded bytes in that file), 5 runs. Wall times are the best of the runs (the machine
# is shared); CPU times are those of the process, from /proc, in 10 ms ticks.
set -euo pipefail
cd "$(dirname "$0")/.."

bin=$(realpath "${1:-build/morvane}")
file=$(realpath "${2:-../shared/corpus/big/pgfmanual.pdf}")
stream=${3:-4792}
runs=${4:-5}
tiny=$(realpath tests/fixtures/sample.pdf)

work=$(mktemp -d)
# Every session has a server of its own (a socket in $work), so that a server still shutting
# down never meets the next session.
cleanup() {
  for s in "$work"/sock-*; do
    [ -S "$s" ] && tmux -S "$s" kill-server 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
printf 'set -g status off\nset -g default-terminal tmux-256color\nset -g history-limit 0\n' \
  > "$work/tmux.conf"

sock=main
tm() { tmux -S "$work/sock-$sock" "$@"; }
now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }

screen() { tm capture-pane -p -t b; }

# Waits until row $1 of the screen (0-based) is exactly $2.
wait_row() {
  local deadline=$(( $(now) + 120000000000 ))
  until [ "$(screen | sed -n "$(( $1 + 1 ))p")" = "$2" ]; do
    if [ "$(now)" -gt "$deadline" ]; then
      echo "timed out waiting for row $1 = '$2'; screen:" >&2
      screen >&2
      exit 1
    fi
    sleep 0.01
  done
}

# CPU time of the browser so far, in milliseconds (user + system).
cpu_ms() {
  local pid
  pid=$(pgrep -P "$(tm display-message -p -t b '#{pane_pid}')" | head -1)
  awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) * 1000 / hz }' "/proc/$pid/stat"
}

best() { sort -n | head -1; }

# One session: start-up, end of the file's hex view, end of the stream's hex view. Prints
# "start_ms start_cpu_ms file_end_ms stream_end_ms".
session() {
  local target=$1 object=$2 t0 t1 cpu t2 t3 t4 sock=$BASHPID
  t0=$(now)
  tm -f "$work/tmux.conf" new-session -d -s b -x 80 -y 24 -c "$work" "$bin ui $target; sleep 600"
  wait_row 23 "File loaded!"
  t1=$(now)
  cpu=$(cpu_ms)
  tm send-keys -t b f
  wait_row 22 "<file>"
  t2=$(now)
  tm send-keys -t b End
  wait_row 3 "~"
  t3=$(now)
  tm send-keys -t b $(echo "$object" | sed 's/./& /g') o d
  wait_row 22 "<stream of object $object>"
  t4=$(now)
  tm send-keys -t b End
  wait_row 3 "~"
  echo "$(ms "$t0" "$t1") $cpu $(ms "$t2" "$t3") $(ms "$t4" "$(now)")"
  tm kill-server
}

# The tmux overhead alone: a session whose program prints one word.
baseline() {
  local t0 sock=$BASHPID
  t0=$(now)
  tm -f "$work/tmux.conf" new-session -d -s b -x 80 -y 24 "printf READY; sleep 600"
  wait_row 0 "READY"
  echo "$(ms "$t0" "$(now)")"
  tm kill-server
}

# A command run the way the browser is: in a tmux session, watched by the same polling, which
# loads the machine alike. Prints "wall_ms cpu_ms" (wall up to its screen line, CPU from time).
in_tmux() {
  local t0 sock=$BASHPID
  rm -f "$work/time"
  t0=$(now)
  tm -f "$work/tmux.conf" new-session -d -s b -x 80 -y 24 \
    "/usr/bin/time -o $work/time -f '%U %S' $* >/dev/null 2>&1; printf DONE; sleep 600"
  wait_row 0 "DONE"
  echo "$(ms "$t0" "$(now)") $(tail -1 "$work/time" | awk '{ printf "%d", ($1 + $2) * 1000 }')"
  tm kill-server
}

wall_of() {
  local t0
  t0=$(now)
  "$@" > /dev/null 2>&1 || true
  ms "$t0" "$(now)"
}

cpu_of() {
  { /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null || true; } | tail -1 |
    awk '{ printf "%d\n", ($1 + $2) * 1000 }'
}

echo "file: $file ($(stat -c %s "$file") bytes), stream object $stream, best of $runs runs"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

declare -a base xref xref_cpu full full_cpu txref txref_cpu tfull tfull_cpu
declare -a start start_cpu fend send tstart tfend tsend
for _ in $(seq "$runs"); do
  base+=("$(baseline)")
  xref+=("$(wall_of "$bin" xref "$file")")
  xref_cpu+=("$(cpu_of "$bin" xref "$file")")
  full+=("$(wall_of "$bin" findname --name NoSuchName "$file")")
  full_cpu+=("$(cpu_of "$bin" findname --name NoSuchName "$file")")
  read -r w c < <(in_tmux "$bin" xref "$file")
  txref+=("$w"); txref_cpu+=("$c")
  read -r w c < <(in_tmux "$bin" findname --name NoSuchName "$file")
  tfull+=("$w"); tfull_cpu+=("$c")
  read -r s c f e < <(session "$file" "$stream")
  start+=("$s"); start_cpu+=("$c"); fend+=("$f"); send+=("$e")
  read -r s c f e < <(session "$tiny" 4)
  tstart+=("$s"); tfend+=("$f"); tsend+=("$e")
done

row() { printf '%-46s %8s %8s\n' "$1" "$2" "$3"; }
pick() { printf '%s\n' "$@" | best; }
row "measure" "wall ms" "cpu ms"
row "tmux session alone (overhead of the method)" "$(pick "${base[@]}")" "-"
row "morvane xref" "$(pick "${xref[@]}")" "$(pick "${xref_cpu[@]}")"
row "full read (morvane findname, not found)" "$(pick "${full[@]}")" "$(pick "${full_cpu[@]}")"
row "morvane xref, through tmux" "$(pick "${txref[@]}")" "$(pick "${txref_cpu[@]}")"
row "full read, through tmux" "$(pick "${tfull[@]}")" "$(pick "${tfull_cpu[@]}")"
row "ui: start to first screen (through tmux)" "$(pick "${start[@]}")" "$(pick "${start_cpu[@]}")"
row "ui: End in hex view of the whole file" "$(pick "${fend[@]}")" "-"
row "ui: End in hex view of stream $stream" "$(pick "${send[@]}")" "-"
row "ui, tiny file: start to first screen" "$(pick "${tstart[@]}")" "-"
row "ui, tiny file: End in hex view of the file" "$(pick "${tfend[@]}")" "-"
row "ui, tiny file: End in hex view of stream 4" "$(pick "${tsend[@]}")" "-"

# The browser answers from memory: a copy of the file is emptied once the first screen is up.
cp "$file" "$work/copy.pdf"
tm -f "$work/tmux.conf" new-session -d -s b -x 80 -y 24 -c "$work" "$bin ui copy.pdf; sleep 600"
wait_row 23 "File loaded!"
: > "$work/copy.pdf"
tm send-keys -t b $(echo "$stream" | sed 's/./& /g') o d
wait_row 22 "<stream of object $stream>"
tm send-keys -t b t
wait_row 22 "<trailer>"
tm send-keys -t b f End
wait_row 3 "~"
echo "answers objects, streams, trailers and bytes after its file was emptied on disk: yes"
tm kill-server
