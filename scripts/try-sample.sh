#!/usr/bin/env bash
# Builds a fresh copy of the sample BBS and makes one local door call on it:
#   try-sample.sh BUILD apply      Newt Bright, just signed up, applies (/N)
#   try-sample.sh BUILD callback   Cora Vance, voted in, calls back (/C)
set -euo pipefail
build=${1:-build}
what=${2:-apply}
root=$(cd "$(dirname "$0")/.." && pwd)
# Each call its own board, made afresh; the board of `make bbs` (sample-bbs)
# is left alone.
bbs="$root/$build/sample-$what"
case "$what" in
  apply) caller="Newt Bright"; mode=/N ;;
  callback) caller="Cora Vance"; mode=/C ;;
  *) echo "usage: try-sample.sh BUILD apply|callback" >&2; exit 2 ;;
esac
if ! [ -t 0 ] || ! [ -t 1 ]; then
  echo "quorix $mode is a call at the keyboard: run it in a terminal." >&2
  exit 2
fi
rm -rf "$bbs"
"$root/$build/tests/quorix-sample" "$root/sample" "$bbs" "$caller"
cd "$bbs"
echo "--- quorix $mode: you are $caller, calling Harbor Light at the keyboard ---"
echo "(press Enter to start)"
read -r _
status=0
"$root/$build/quorix" "$mode" || status=$?
echo
echo "quorix $mode ended with exit code $status"
echo "--- $bbs/DATA/QUORIX.LOG ---"
cat "$bbs/DATA/QUORIX.LOG"
if [ "$what" = apply ]; then
  echo "--- your answer file as the voters will see it: $bbs/DATA/Newt_Bri.USR ---"
  cat "$bbs/DATA/Newt_Bri.USR"; echo
else
  echo "--- your answer file, kept: $(ls "$bbs"/KEEP/) ---"
fi
