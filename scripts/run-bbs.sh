#!/usr/bin/env bash
# Builds a fresh copy of the sample BBS and runs the telnet test board on it:
#   run-bbs.sh BUILD [quorix-bbs options]
set -euo pipefail
build=${1:-build}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
bbs="$root/$build/sample-bbs"
rm -rf "$bbs"
"$root/$build/tests/quorix-sample" "$root/sample" "$bbs"
echo "Call Harbor Light from other terminals: telnet 127.0.0.1 PORT (the port below)."
echo "Members: Wren Halloway, Tobias Fenn, Sysop; voted in, to call back: Cora Vance;"
echo "any other name signs up as a new user and applies. Ctrl-C stops the board."
exec "$root/$build/tools/quorix-bbs" --name "Harbor Light" "$@" "$bbs"
