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
