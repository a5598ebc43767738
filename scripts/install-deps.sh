#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when they are there.
# Given package names (scripts/install-deps.sh PACKAGE...), installs those instead, the same way.
set -euo pipefail

# dpkg-dev, file: cpack's Debian package (dpkg-shlibdeps); groff-base, man-db: checking the
# manual page; graphviz, chromium: drawing the reference graph exports in the tests;
# python3-distributed, python3-dask, python3-matplotlib: morvane-batch and its tests;
# nlohmann-json3-dev: the JSON reports of extract and stats.
packages=(cmake g++ make pkg-config python3 zlib1g-dev libncurses-dev libssl-dev libgtest-dev
          libgmock-dev libbenchmark-dev nlohmann-json3-dev qpdf poppler-utils python3-pikepdf
          dpkg-dev file groff-base man-db tmux graphviz chromium python3-distributed python3-dask
          python3-matplotlib)
if [ $# -gt 0 ]; then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
