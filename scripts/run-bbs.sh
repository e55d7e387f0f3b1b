#!/usr/bin/env bash
# Runs the telnet test board on the sample BBS, made afresh when it is not
# there yet or FRESH is set; otherwise the board keeps its users, votes and
# log between runs:
#   run-bbs.sh BUILD [quorix-bbs options]
set -euo pipefail
build=${1:-build}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
bbs="$root/$build/sample-bbs"
if [ -n "${FRESH:-}" ] || [ ! -f "$bbs/QUORIX.CFG" ]; then
  rm -rf "$bbs"
  "$root/$build/tests/quorix-sample" "$root/sample" "$bbs"
  echo "A fresh sample board in $bbs."
else
  echo "The sample board in $bbs as the last run left it (make bbs FRESH=1 starts afresh)."
fi
echo "Call Harbor Light from other terminals: telnet 127.0.0.1 PORT (the port below)."
echo "Members: Wren Halloway, Tobias Fenn, Sysop; voted in, to call back: Cora Vance;"
echo "any other name signs up as a new user and applies. Ctrl-C stops the board."
exec "$root/$build/tools/quorix-bbs" --name "Harbor Light" "$@" "$bbs"
