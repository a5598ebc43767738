#!/usr/bin/env bash
# Builds the Windows samples for 32-bit and 64-bit x86, checks the PE files statically, and runs the
# 64-bit builds under Wine on a private X server. Prints PASS/FAIL per check and a closing
# "N passed, N failed" line; exits non-zero when any check failed or none ran.
#
# Run from anywhere; outputs go to $SAMPLES_BUILD (default build-samples, relative to the
# repository root). Needs root only when Debian packages are missing.
# Most functions here run only through `check`, which shellcheck cannot follow.
# shellcheck disable=SC2317
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SAMPLES_BUILD:-build-samples}
[[ $build = /* ]] || build=$repo/$build
bin32=$build/i686/bin
bin64=$build/x86_64/bin

packages=(cmake make g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 xvfb xdotool icoutils
  imagemagick)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# shellcheck source=scripts/checks.sh
source "$repo/scripts/checks.sh"

# Set-up steps are not checks: they are reported, and counted only when they fail.
ready() {
  echo "ok: $1"
}

# --- packages ---------------------------------------------------------------------------------

install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$p")
  done
  [[ ${#missing[@]} -gt 0 ]] || return 0
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  timeout 600 apt-get update -qq </dev/null
  timeout 1800 apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
}

# --- build -------------------------------------------------------------------------------------

build_arch() {
  local arch=$1
  shift
  timeout 300 cmake -S "$repo/samples" -B "$build/$arch" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/samples/cmake/$arch-w64-mingw32.cmake" "$@" >/dev/null &&
    timeout 600 cmake --build "$build/$arch" -j 2
}

# --- static checks -------------------------------------------------------------------------------

# objdump for the file's own architecture; a file it cannot read fails the check that asked.
objdump_for() {
  case $1 in
    "$bin32"/*) echo i686-w64-mingw32-objdump ;;
    *) echo x86_64-w64-mingw32-objdump ;;
  esac
}

# pe_header FILE MACHINE MAGIC SUBSYSTEM: the COFF machine, optional-header magic and subsystem.
pe_header() {
  local objdump headers
  objdump=$(objdump_for "$1")
  headers=$($objdump -f -p "$1")
  grep -q "^architecture: $2," <<<"$headers" || { echo "machine is not $2"; return 1; }
  grep -Eq "^Magic[[:space:]]+$3" <<<"$headers" || { echo "magic is not $3"; return 1; }
  grep -Eq "^Subsystem[[:space:]]+$4" <<<"$headers" || { echo "subsystem is not $4"; return 1; }
}

# imports FILE: one line per imported DLL, "DLL: function function ...", in table order.
imports() {
  "$(objdump_for "$1")" -p "$1" | awk '
    /^\tDLL Name: / { if (line != "") print line; line = $3 ":"; next }
    line != "" && /^\t[0-9a-f]+\t +[0-9]+  [A-Za-z_]/ { line = line " " $3; next }
    line != "" && /^ [0-9a-f]+\t/ { print line; line = "" }
    END { if (line != "") print line }'
}

# imported_dlls FILE: the imported DLL names, upper case, sorted, on one line.
imported_dlls() {
  imports "$1" | cut -d: -f1 | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' ' | sed 's/ $//'
}

expect_dlls() {
  local got
  got=$(imported_dlls "$1")
  [[ $got = "$2" ]] || { echo "$1 imports: $got"; return 1; }
}

# The runtime's start-up code always brings its .CRT and .tls sections and a C library DLL; none of
# these may appear in any file built here.
no_runtime() {
  local f dll objdump bad=0
  for f in "$bin32"/* "$bin64"/*; do
    objdump=$(objdump_for "$f")
    for dll in $(imported_dlls "$f"); do
      case $dll in
        KERNEL32.DLL | USER32.DLL | GDI32.DLL | FAULTBOX.DLL | ECHOTEXT.DLL) ;;
        *) echo "$f imports $dll"; bad=1 ;;
      esac
    done
    if $objdump -h "$f" | grep -Eq ' \.(CRT|tls) '; then
      echo "$f has runtime sections"
      bad=1
    fi
  done
  return $bad
}

notebox_imports() {
  expect_dlls "$bin32/NOTEBOX.EXE" "GDI32.DLL KERNEL32.DLL USER32.DLL" &&
    expect_dlls "$bin64/NOTEBOX.EXE" "GDI32.DLL KERNEL32.DLL USER32.DLL"
}

echotext_exports() {
  local dll=$bin64/ECHOTEXT.DLL dump
  dump=$(x86_64-w64-mingw32-objdump -p "$dll")
  grep -Eq '^[[:space:]]+DLL$' <<<"$dump" || { echo "not flagged as a DLL"; return 1; }
  grep -Eq '^Name[[:space:]]+[0-9a-f]+ ECHOTEXT\.DLL$' <<<"$dump" || { echo "module name"; return 1; }
  grep -Eq '^Ordinal Base[[:space:]]+1$' <<<"$dump" || { echo "ordinal base"; return 1; }
  grep -Eq '^[[:space:]]+Export Address Table[[:space:]]+00000001$' <<<"$dump" &&
    grep -Eq '^[[:space:]]+\[Name Pointer/Ordinal\] Table[[:space:]]+00000001$' <<<"$dump" ||
    { echo "not exactly one function and one name"; return 1; }
  grep -Eq '^[[:space:]]+\[   0\] \+base\[   1\] ' <<<"$dump" || { echo "no ordinal 1"; return 1; }
  grep -Eq '^[[:space:]]+\[   0\] WriteMessage$' <<<"$dump" || { echo "no WriteMessage"; return 1; }
  expect_dlls "$dll" "KERNEL32.DLL"
}

errorcaller_imports() {
  local got
  got=$(imports "$bin32/errorcaller.exe" | sort)
  [[ $got = $'FAULTBOX.DLL: ShowLastError\nKERNEL32.dll: ExitProcess SetLastError' ]] ||
    { echo "$got"; return 1; }
}

resource_list() {
  local got
  got=$(wrestool -l "$bin32/NOTEBOX.EXE" | sed 's/ \[.*//')
  [[ $got = "--type=3 --name=1 --language=1033
--type=4 --name=37 --language=1033
--type=14 --name=17 --language=1033
--type=16 --name=1 --language=1033" ]] || { echo "$got"; return 1; }
}

raw_resource() {
  wrestool -x --raw --type="$2" --name="$3" "$1"
}

hex() {
  od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

# Group icon 17: one entry of 32 x 32 pixels, 16 colours, 1 plane, 4 bits per pixel, icon id 1.
icon_group() {
  local got
  got=$(raw_resource "$bin32/NOTEBOX.EXE" 14 17 | hex)
  [[ $got =~ ^00\ 00\ 01\ 00\ 01\ 00\ 20\ 20\ 10\ 00\ 01\ 00\ 04\ 00\ ..\ ..\ ..\ ..\ 01\ 00$ ]] ||
    { echo "group icon: $got"; return 1; }
  got=$(raw_resource "$bin32/NOTEBOX.EXE" 3 1 | head -c 16 | hex)
  [[ $got = "28 00 00 00 20 00 00 00 40 00 00 00 01 00 04 00" ]] || { echo "icon 1: $got"; return 1; }
}

# Walks an extended menu template and prints its outline: "popup TEXT" ... "end" around the items
# of a popup, "item ID TEXT" and "separator", indented by depth.
menu_outline() {
  local -a bytes
  read -ra bytes < <(od -An -v -tu1 | tr -s ' \n' ' ')
  local version=$((bytes[0] + 256 * bytes[1]))
  [[ $version -eq 1 ]] || { echo "template version $version"; return; }
  # The item walk below advances this shared position (bash locals are seen by callees).
  local pos=$((4 + bytes[2] + 256 * bytes[3]))
  menu_items 0
}
menu_dword() {
  echo $((bytes[$1] + (bytes[$1 + 1] << 8) + (bytes[$1 + 2] << 16) + (bytes[$1 + 3] << 24)))
}
menu_items() {
  local depth=$1 last=0 type id flags text code
  while ((!last && pos + 14 <= ${#bytes[@]})); do
    type=$(menu_dword "$pos")
    id=$(menu_dword $((pos + 8)))
    flags=$((bytes[pos + 12] + 256 * bytes[pos + 13]))
    pos=$((pos + 14))
    text=
    while ((pos + 1 < ${#bytes[@]})); do
      code=$((bytes[pos] + 256 * bytes[pos + 1]))
      pos=$((pos + 2))
      ((code != 0)) || break
      if ((code >= 32 && code < 127)); then
        printf -v code '\\%03o' "$code"
        printf -v code '%b' "$code"
        text+=$code
      else
        text+='?'
      fi
    done
    pos=$(((pos + 3) & ~3))
    last=$((flags & 0x80))
    printf '%*s' "$depth" ''
    if ((flags & 1)); then
      echo "popup $text"
      pos=$((pos + 4)) # help id
      menu_items $((depth + 1))
      printf '%*send\n' "$depth" ''
    elif ((type & 0x800)); then
      echo separator
    else
      echo "item $id $text"
    fi
  done
}

menu_resource() {
  local got
  got=$(raw_resource "$bin32/NOTEBOX.EXE" 4 37 | menu_outline)
  [[ $got = "popup &File
 item 101 &New
 separator
 item 102 E&xit
end
popup &Help
 item 901 &About...
end" ]] || { echo "$got"; return 1; }
}

# The printable UTF-16 runs of a version block, one a line: keys and values alternate.
version_strings() {
  od -An -v -tu2 | tr -s ' \n' '\n' |
    awk 'NF { if ($1 >= 32 && $1 < 127) printf "%c", $1; else printf "\n" }' | grep -v '^$'
}

version_resource() {
  local raw strings key value got
  raw=$(raw_resource "$bin32/NOTEBOX.EXE" 16 1 | od -An -v -tx4 | tr -s ' \n' ' ')
  # Signature, structure version, file version 1.0.0.0, product version 1.0.0.0, flags mask,
  # flags, OS, and file type 1 (application).
  [[ $raw =~ feef04bd\ 00010000\ 00010000\ 00000000\ 00010000\ 00000000\ [0-9a-f]{8}\ [0-9a-f]{8}\ [0-9a-f]{8}\ 00000001 ]] ||
    { echo "fixed part: $raw"; return 1; }
  # Language 0409, code page 04E4.
  [[ $raw =~ 04e40409 ]] || { echo "no translation 0409/04E4"; return 1; }
  strings=$(raw_resource "$bin32/NOTEBOX.EXE" 16 1 | version_strings)
  grep -A1 -x StringFileInfo <<<"$strings" | tail -1 | grep -qx 040904E4 ||
    { echo "no string table 040904E4"; return 1; }
  while IFS='|' read -r key value; do
    got=$(grep -A1 -x "$key" <<<"$strings" | tail -1)
    [[ $got = "$value" ]] || { echo "$key is '$got'"; return 1; }
  done <<'EOF'
FileDescription|NoteBox - example program
FileVersion|1.0
ProductVersion|1.0
OriginalFilename|NOTEBOX.EXE
EOF
}

# The 64-bit copies exist to be run here; they must be the same program.
same_resources() {
  local type_name type name
  for type_name in 3:1 4:37 14:17 16:1; do
    type=${type_name%:*}
    name=${type_name#*:}
    cmp <(raw_resource "$bin32/NOTEBOX.EXE" "$type" "$name") \
      <(raw_resource "$bin64/NOTEBOX.EXE" "$type" "$name") ||
      { echo "resource $type/$name differs"; return 1; }
  done
}

# --- Wine and X ----------------------------------------------------------------------------------

xvfb_pid=
background=()
cleanup() {
  local pid
  for pid in "${background[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  if [[ -d ${WINEPREFIX:-} ]]; then
    timeout 20 "$wineserver" -k 2>/dev/null || true
  fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_xvfb() {
  local n tries
  for n in $(seq 91 140); do
    [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]] || continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset </dev/null >"$build/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for tries in $(seq 50); do
      if DISPLAY=":$n" timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break # lost the race for this display number
      sleep 0.2
    done
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  return 1
}

prepare_wine() {
  export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko install prompts while the prefix is created.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export HOME=${HOME:-$build}
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    DISPLAY='' timeout 300 "$wine" wineboot -i </dev/null >"$build/wineboot.log" 2>&1 || return 1
  fi
  timeout 120 "$wineserver" -w
}

# run_in DIR LOG PROGRAM ARGS...: starts PROGRAM under Wine in the background, bounded to 2 minutes;
# its process id goes to $started.
started=
run_in() {
  local dir=$1 log=$2
  shift 2
  (cd "$dir" && exec timeout 120 "$wine" "$@" </dev/null >"$log" 2>&1) &
  started=$!
  background+=("$started")
}

# wait_exit PID SECONDS: the process's exit code, or 124 after killing it if it outlives SECONDS.
wait_exit() {
  local pid=$1 tries=$(($2 * 5))
  while ((tries-- > 0)) && kill -0 "$pid" 2>/dev/null; do
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 124
  fi
  wait "$pid"
}

# find_window TITLE: the X window id of the visible window whose title is exactly TITLE; nothing
# when none shows up within 20 s.
find_window() {
  { timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null || true; } | head -1
}

# keys WINDOW KEY...: gives WINDOW the input focus (there is no window manager to do it), then
# presses the keys one after another. A key that goes astray shows up in the next check.
keys() {
  local window=$1 key
  shift
  timeout 10 xdotool windowfocus --sync "$window" || true
  for key in "$@"; do
    timeout 10 xdotool key "$key" || true
    sleep 0.3
  done
}

# probe_until LINE [ARGS]: runs noteprobe until one of its output lines is exactly LINE, 20 times
# at most; prints the last report when it never is.
probe_until() {
  local line=$1 report tries
  shift
  for tries in $(seq 20); do
    report=$(cd "$bin64" && timeout 30 "$wine" noteprobe.exe "$@" </dev/null 2>&1) || true
    grep -qxF -- "$line" <<<"$report" && return 0
    sleep 0.25
  done
  echo "$report"
  return 1
}

# exit_code_zero CODE [LOG]: CODE is 0; otherwise shows it (124: killed after its time ran out) and
# LOG.
exit_code_zero() {
  [[ $1 -eq 0 ]] && return 0
  echo "exit code $1"
  [[ -z ${2:-} ]] || cat "$2"
  return 1
}

# refused CODE: the loader turned the program down: a failure code, but not a time-out.
refused() {
  [[ $1 -ne 0 && $1 -ne 124 ]] || { echo "exit code $1"; return 1; }
}

# window_found ID: succeeds for a non-empty ID, else lists the windows that are shown.
window_found() {
  [[ -z $1 ]] || return 0
  local window
  echo "shown windows:"
  for window in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    echo "  $window '$(xdotool getwindowname "$window" 2>/dev/null)'"
  done
  return 1
}

window_gone() {
  local tries
  for tries in $(seq 25); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  echo "window '$1' still shown"
  return 1
}

# The window starts 256 x 256 and is resized to 400 x 300 (outer sizes); the client area is what
# the frame and the menu bar leave of that.
resize_covers() {
  local report width height
  report=$(cd "$bin64" && timeout 30 "$wine" noteprobe.exe --resize </dev/null 2>&1) || true
  width=$(sed -n 's/^client=\([0-9]*\)x[0-9]*$/\1/p' <<<"$report")
  height=$(sed -n 's/^client=[0-9]*x\([0-9]*\)$/\1/p' <<<"$report")
  [[ -n $width && -n $height ]] && ((width > 300 && width <= 400 && height > 200 && height <= 300)) &&
    grep -qx "edit=0,0,${width}x$height" <<<"$report" || { echo "$report"; return 1; }
}

notebox_session() {
  local main about rc typed="typed into NoteBox"
  run_in "$bin64" "$build/notebox.log" NOTEBOX.EXE
  local pid=$started
  main=$(find_window NoteBox)
  check "notebox: window titled NoteBox opens" window_found "$main"
  if [[ -z $main ]]; then
    wait_exit "$pid" 1 || true
    return
  fi
  keys "$main"
  timeout 20 xdotool type --delay 20 "$typed" || true
  check "notebox: typed text lands in the edit control" probe_until "text=${#typed}:$typed"
  keys "$main" alt+f n
  check "notebox: File > New empties the edit control" probe_until "text=0:"
  check "notebox: the edit control covers the client area after a resize" resize_covers
  keys "$main" alt+h a
  about=$(find_window "About NoteBox")
  check "notebox: Help > About... shows the About box" probe_until \
    "about=This is Win32 example program created with brisk assembler."
  if [[ -n $about ]]; then
    timeout 20 import -window root "$build/notebox-about.png" 2>/dev/null &&
      echo "note: screenshot of the About box in $build/notebox-about.png" || true
    keys "$about" Return
  fi
  check "notebox: OK closes the About box" window_gone "About NoteBox"
  keys "$main" alt+f x
  rc=0
  wait_exit "$pid" 15 || rc=$?
  check "notebox: File > Exit ends the process with exit code 0" exit_code_zero "$rc"
}

echotext_run() {
  local rc=0 expected=$build/echotext.expected
  (cd "$bin64" && timeout 60 "$wine" echocheck.exe </dev/null >"$build/echotext.out" \
    2>"$build/echotext.err") || rc=$?
  check "echotext: WriteMessage returns non-zero for \"\" and for text, 0 for a failed write" \
    exit_code_zero "$rc" "$build/echotext.err"
  printf 'first line\nsecond line\r\n\tthird \177\351 line\n' >"$expected"
  check "echotext: standard output holds exactly the bytes written" \
    cmp "$expected" "$build/echotext.out"
}

errorcaller_run() {
  local box rc=0
  run_in "$bin64" "$build/errorcaller.log" errorcaller.exe
  local pid=$started
  # The test double puts the last-error code into the caption.
  box=$(find_window "FAULTBOX: last error 0")
  check "errorcaller: ShowLastError runs with the last error cleared to 0" window_found "$box"
  [[ -z $box ]] || keys "$box" Return
  wait_exit "$pid" 15 || rc=$?
  check "errorcaller: exits with code 0" exit_code_zero "$rc"

  local alone=$build/errorcaller-alone
  mkdir -p "$alone"
  cp "$bin64/errorcaller.exe" "$alone/"
  rc=0
  (cd "$alone" && timeout 60 "$wine" errorcaller.exe </dev/null >/dev/null 2>&1) || rc=$?
  check "errorcaller: does not start without FAULTBOX.DLL" refused "$rc"
}

# --- main ----------------------------------------------------------------------------------------

if install_packages; then
  ready "packages installed"
else
  fail "packages installed"
  finish
fi

mkdir -p "$build"
if build_arch i686 >"$build/build-i686.log" 2>&1; then
  pass "build: 32-bit samples"
else
  fail "build: 32-bit samples"
  tail -20 "$build/build-i686.log"
fi
if build_arch x86_64 -DSAMPLES_TESTS=ON >"$build/build-x86_64.log" 2>&1; then
  pass "build: 64-bit samples and test helpers"
else
  fail "build: 64-bit samples and test helpers"
  tail -20 "$build/build-x86_64.log"
fi
[[ $failed -eq 0 ]] || finish

check "NOTEBOX.EXE: i386, PE32, Windows GUI" pe_header "$bin32/NOTEBOX.EXE" i386 '010b' \
  '00000002'
check "NOTEBOX.EXE: imports KERNEL32, USER32 and GDI32 only" notebox_imports
check "NOTEBOX.EXE: resources icon 1, menu 37, icon group 17, version 1" resource_list
check "NOTEBOX.EXE: icon group 17 holds one 32x32 16-colour icon with id 1" icon_group
check "NOTEBOX.EXE: menu 37 is an extended menu File(New, Exit) Help(About...)" menu_resource
check "NOTEBOX.EXE: version block 1 is 1.0.0.0, an application, with its strings" \
  version_resource
check "NOTEBOX.EXE: the 64-bit build carries the same resources" same_resources
check "ECHOTEXT.DLL: x86-64, PE32+, console subsystem" pe_header "$bin64/ECHOTEXT.DLL" \
  'i386:x86-64' '020b' '00000003'
check "ECHOTEXT.DLL: exports WriteMessage as ordinal 1 of ECHOTEXT.DLL, base 1" echotext_exports
check "errorcaller.exe: i386, PE32, Windows GUI" pe_header "$bin32/errorcaller.exe" i386 '010b' \
  '00000002'
check "errorcaller.exe: imports SetLastError, ExitProcess and FAULTBOX.DLL's ShowLastError by name" \
  errorcaller_imports
check "all files: no runtime library start-up or DLL" no_runtime

if prepare_wine; then
  ready "Wine prefix $WINEPREFIX"
  # Every Wine process from here on must see the display: a Wine server started without one keeps
  # serving a desktop that cannot show windows, and a GUI program started next silently gets no
  # window. One persistent server for the whole run also saves a server start per program.
  if start_xvfb; then
    ready "Xvfb on display $DISPLAY"
    timeout 30 "$wineserver" -p || true
    echotext_run
    notebox_session
    errorcaller_run
  else
    fail "Xvfb could not be started"
    echotext_run
  fi
else
  fail "Wine prefix could not be created"
  tail -20 "$build/wineboot.log" || true
fi

finish
