#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. As root it runs
# apt-get; otherwise it prints the apt-get line to run and stops.
#   install-deps.sh        everything `make test` needs
#   install-deps.sh door   what building and running the door needs
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libsqlite3-dev)
if [ "${1:-}" != door ]; then
  # clang and its run-time libraries (libFuzzer, the sanitizers) build fuzz/;
  # the checks want clang-format, python3 and groff.
  packages+=(clang-format python3 groff-base clang libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run as root:"
  echo "  apt-get install -y ${missing[*]}"
  exit 1
fi
