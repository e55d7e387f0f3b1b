#!/usr/bin/env bash
# Builds a fresh copy of the sample BBS and runs the door on it.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
bbs="$root/$build/sample-bbs"
rm -rf "$bbs"
"$root/$build/tests/quorix-sample" "$root/sample" "$bbs"
cd "$bbs"
"$root/$build/quorix" /D WELCOME.ANS
"$root/$build/quorix"
# Maintenance notices what the sample's sysop changed by hand in USERS.DAT;
# its log says what it did.
"$root/$build/quorix" /M
echo
echo "--- $bbs/DATA/QUORIX.LOG ---"
cat "$bbs/DATA/QUORIX.LOG"
# A user the sysop deleted is not logged: he is closed, his answer file is
# erased and his name goes on the blacklist.
echo "--- $bbs/DATA/BLAKLIST.TXT ---"
cat "$bbs/DATA/BLAKLIST.TXT"
