#!/usr/bin/env bash
# Builds the Debian package in a configured and built tree (default: build), checks its contents
# and control data, runs lintian on it when lintian is installed, and, when run as root, installs
# it with apt-get, runs the installed program on the sample and removes the package again.
# Prints PASS/FAIL per check and a closing "N passed, N failed" line; exits non-zero when a check
# failed or when none ran.
#
# Usage: scripts/package.sh [BUILD_DIR]
# Most functions here run only through `check`, which shellcheck cannot follow.
# shellcheck disable=SC2317
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
[[ $build = /* ]] || build=$repo/$build
sample=$repo/tests/fixtures/sample.pdf

# shellcheck source=scripts/checks.sh
source "$repo/scripts/checks.sh"

work=$(mktemp -d)
installed=
cleanup() {
  if [[ -n $installed ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 morvane \
      </dev/null >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- building the package --------------------------------------------------------------------

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
rm -f "$build"/morvane_*.deb
if (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1; then
  pass "cpack -G DEB builds the package"
else
  fail "cpack -G DEB builds the package"
  tail -20 "$work/cpack.log"
  finish
fi
deb=$build/morvane_${version}_$(dpkg --print-architecture).deb
if [[ ! -f $deb ]]; then
  fail "the package is $deb"
  ls "$build"/*.deb 2>/dev/null || true
  finish
fi
dpkg-deb -x "$deb" "$work/root"

# --- contents ---------------------------------------------------------------------------------

# Every installed path with its mode and owner: the programs, their manual pages, the
# completion, the two files Debian asks of every package, and each file of share/ in the source
# tree.
expected_contents() {
  local d f
  for d in usr usr/bin usr/share usr/share/bash-completion usr/share/bash-completion/completions \
    usr/share/doc usr/share/doc/morvane usr/share/man usr/share/man/man1; do
    echo "drwxr-xr-x root/root ./$d/"
  done
  echo "-rwxr-xr-x root/root ./usr/bin/morvane"
  echo "-rwxr-xr-x root/root ./usr/bin/morvane-batch"
  for f in share/bash-completion/completions/morvane share/doc/morvane/changelog.gz \
    share/doc/morvane/copyright share/man/man1/morvane.1.gz share/man/man1/morvane-batch.1.gz; do
    echo "-rw-r--r-- root/root ./usr/$f"
  done
  if compgen -G "$repo/share/*" >/dev/null; then
    echo "drwxr-xr-x root/root ./usr/share/morvane/"
    for f in "$repo"/share/*; do
      echo "-rw-r--r-- root/root ./usr/share/morvane/${f##*/}"
    done
  fi
}

contents() {
  diff <(expected_contents | sort) \
    <(dpkg-deb --contents "$deb" | awk '{ print $1, $2, $6 }' | sort)
}

# The files in the package are the ones the build made.
same_files() {
  cmp "$build/doc/morvane.bash" "$work/root/usr/share/bash-completion/completions/morvane" &&
    cmp "$build/doc/morvane.1" <(gzip -dc "$work/root/usr/share/man/man1/morvane.1.gz") &&
    cmp "$repo/batch/morvane-batch.1" \
      <(gzip -dc "$work/root/usr/share/man/man1/morvane-batch.1.gz") &&
    cmp "$repo/batch/morvane_batch.py" "$work/root/usr/bin/morvane-batch" &&
    cmp "$repo/packaging/copyright" "$work/root/usr/share/doc/morvane/copyright" &&
    cmp "$repo/packaging/changelog" <(gzip -dc "$work/root/usr/share/doc/morvane/changelog.gz")
}

# Stripped, and nothing that points back into the build tree.
standalone_program() {
  local program=$work/root/usr/bin/morvane
  file "$program" | grep -q ', stripped' || { file "$program"; return 1; }
  if readelf -d "$program" | grep -E 'RPATH|RUNPATH'; then
    return 1
  fi
}

page_renders() {
  local name page err
  for name in morvane morvane-batch; do
    page=$work/$name.1
    gzip -dc "$work/root/usr/share/man/man1/$name.1.gz" >"$page"
    err=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [[ -z $err ]] || { echo "$name: $err"; return 1; }
    err=$(groff -ww -z -man "$page" 2>&1)
    [[ -z $err ]] || { echo "$name: $err"; return 1; }
  done
}

check "contents: programs, manual pages, completion, copyright, changelog, share/morvane" contents
check "contents: the files the build made" same_files
check "contents: the program is stripped and has no run path" standalone_program
check "contents: the manual pages render without warning" page_renders
check "contents: the completion script is valid bash" bash -n \
  "$work/root/usr/share/bash-completion/completions/morvane"

# --- control data -----------------------------------------------------------------------------

field() {
  dpkg-deb --field "$deb" "$1"
}

control_fields() {
  local arch
  arch=$(dpkg --print-architecture)
  [[ $(field Package) = morvane ]] || { echo "Package: $(field Package)"; return 1; }
  [[ $(field Version) = "$version" ]] || { echo "Version: $(field Version)"; return 1; }
  [[ $(field Architecture) = "$arch" ]] || { echo "Architecture: $(field Architecture)"; return 1; }
  local f
  for f in Maintainer Section Priority Description Installed-Size; do
    [[ -n $(field "$f") ]] || { echo "no $f"; return 1; }
  done
}

changelog_version() {
  local top
  top=$(dpkg-parsechangelog -l "$repo/packaging/changelog" -S Version)
  [[ $top = "$version" ]] || { echo "packaging/changelog is at $top, the project at $version"; return 1; }
}

# Every shared library the program needs comes from a package that Depends names.
dependencies() {
  local depends lib path owner missing=0
  depends=$(field Depends)
  echo "Depends: $depends"
  for lib in $(readelf -d "$work/root/usr/bin/morvane" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldconfig -p | awk -v l="$lib" '$1 == l { print $NF; exit }')
    owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -1 | cut -d: -f1) ||
      owner=$(dpkg -S "$path" | head -1 | cut -d: -f1)
    # Depends is "name (>= version), name ...": compare the names alone.
    if ! sed 's/ *([^)]*)//g; s/, */\n/g; s/ *|.*//' <<<"$depends" | grep -qxF "$owner"; then
      echo "$lib comes from $owner, which Depends does not name"
      missing=1
    fi
  done
  return "$missing"
}

check "control: package, version, architecture and the required fields" control_fields
check "control: packaging/changelog is at the project's version" changelog_version
check "control: Depends names the package of every library the program needs" dependencies

# morvane-batch's interpreter and engine; the chart of its report only recommended.
batch_dependencies() {
  local depends p
  depends=$(field Depends | sed 's/ *([^)]*)//g; s/, */\n/g')
  for p in python3 python3-distributed python3-dask; do
    grep -qxF "$p" <<<"$depends" || { echo "Depends does not name $p"; return 1; }
  done
  [[ $(field Recommends) = python3-matplotlib ]] || { echo "Recommends: $(field Recommends)"; return 1; }
  head -1 "$work/root/usr/bin/morvane-batch" | grep -qxF '#!/usr/bin/python3'
}
check "control: Depends names morvane-batch's Python and Dask packages" batch_dependencies

if command -v lintian >/dev/null; then
  lintian_clean() {
    local out status=0
    out=$(lintian --fail-on error "$deb" 2>&1) || status=$?
    # It also complains of being run as root, which CI does.
    out=$(grep -v '^running with root privileges' <<<"$out" || true)
    [[ -z $out ]] || echo "$out"
    return "$status"
  }
  # Warnings are shown, not counted: only errors fail.
  if out=$(lintian_clean 2>&1); then
    pass "lintian reports no error"
    [[ -z $out ]] || indent <<<"$out"
  else
    fail "lintian reports no error"
    indent <<<"$out"
  fi
else
  echo "note: lintian is not installed; its check is skipped"
fi

# --- installing -------------------------------------------------------------------------------

# The installed program answers like the built one on the sample, for every command that reads it.
same_answers() {
  local args
  for args in "xref" "trailer" "object --num 1" "extract" "stats"; do
    # shellcheck disable=SC2086
    diff <(cd "$work" && "$build/morvane" $args "$sample" 2>&1; echo "status $?") \
      <(cd "$work" && /usr/bin/morvane $args "$sample" 2>&1; echo "status $?") ||
      { echo "morvane $args differs"; return 1; }
  done
}

xref_of_sample() {
  local out
  out=$(/usr/bin/morvane xref "$sample") && [[ -n $out ]] && head -3 <<<"$out"
}

# The installed runner finds the installed program beside it and records the sample on a local
# cluster of one worker.
batch_runs() {
  local results=$work/batch.jsonl
  (cd "$work" && /usr/bin/morvane-batch --workers 1 --no-progress -o "$results" "$sample") ||
    return 1
  if [[ $(wc -l <"$results") -ne 1 ]] || ! grep -q '"verdict":"ok"' "$results"; then
    cat "$results"
    return 1
  fi
}

completion_loads() {
  bash -c 'source /usr/share/bash-completion/completions/morvane && complete -p morvane'
}

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 --no-install-recommends \
    "$@" </dev/null
}

removed() {
  apt_get purge morvane &&
    ! dpkg-query -W -f='${Status}' morvane 2>/dev/null | grep -q 'install ok installed' &&
    [[ ! -e /usr/bin/morvane && ! -e /usr/bin/morvane-batch &&
      ! -e /usr/share/man/man1/morvane.1.gz ]]
}

if [[ $(id -u) -ne 0 ]]; then
  echo "note: not root; the install checks are skipped"
elif dpkg-query -W -f='${Status}' morvane 2>/dev/null | grep -q 'install ok installed'; then
  echo "note: a morvane package is installed already; the install checks are skipped so as" \
    "not to remove it"
else
  # Two runs on one machine must not install and remove the package under each other.
  exec 9>/run/lock/morvane-package-check.lock
  flock -w 900 9
  installed=1
  check "apt-get install ./$(basename "$deb")" apt_get install "$deb"
  check "installed: morvane xref tests/fixtures/sample.pdf" xref_of_sample
  check "installed: answers like the built program on the sample" same_answers
  check "installed: man finds the page" test "$(man -w morvane)" = /usr/share/man/man1/morvane.1.gz
  check "installed: the bash completion loads" completion_loads
  check "installed: morvane-batch checks the sample with the installed morvane" batch_runs
  check "installed: man finds morvane-batch's page" \
    test "$(man -w morvane-batch)" = /usr/share/man/man1/morvane-batch.1.gz
  check "apt-get purge morvane removes everything" removed
fi

finish
