#!/usr/bin/env bash
# Regenerates the README's pictures in docs/pictures/: quorix-record-screens
# records the caller's screens of calls on a fresh sample board (and the
# local screen of /M), and ansilove renders each one. ansilove is needed for
# nothing else, so it is installed here, not by make test.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v ansilove > /dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends ansilove
  else
    echo "ansilove is missing. Run as root:"
    echo "  apt-get install -y ansilove"
    exit 1
  fi
fi
recorded="$root/$build/pictures"
rm -rf "$recorded"
"$root/$build/tests/quorix-record-screens" "$recorded"
mkdir -p "$root/docs/pictures"
for screen in "$recorded"/*.ans; do
  name=$(basename "${screen%.ans}")
  # Twice the size (-r), so that they read on a modern screen.
  ansilove -q -r -c 80 -o "$root/docs/pictures/$name.png" "$screen"
  echo "docs/pictures/$name.png"
done
