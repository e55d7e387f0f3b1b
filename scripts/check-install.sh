#!/usr/bin/env bash
# Installs a build into a staging directory, as `make install DESTDIR=...`
# does, and checks what lands there: the three programs, their man pages
# (which must format without a warning) and the sample screens; then that
# make uninstall takes it all away again.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /opt/quorix > /dev/null
cd "$stage/opt/quorix"
expected=$(cd "$root/sample" && find . -type f | sed 's|^\.|share/quorix|'; printf '%s\n' bin/quorix bin/quorix-bbs bin/quorix-nuv bin/quorix-sample share/man/man1/quorix.1 share/man/man1/quorix-nuv.1 share/man/man1/quorix-bbs.1)
actual=$(find . -type f | sed 's|^\./||')
if [ "$(sort <<< "$expected")" != "$(sort <<< "$actual")" ]; then
  echo "installed files differ:"
  diff <(sort <<< "$expected") <(sort <<< "$actual") || true
  exit 1
fi
for program in bin/quorix bin/quorix-bbs bin/quorix-nuv bin/quorix-sample; do
  [ -x "$program" ] || { echo "$program is not executable"; exit 1; }
done
cmp -s share/quorix/SCREENS/NUVVOTE.ANS "$root/sample/SCREENS/NUVVOTE.ANS"
warnings=$(for page in share/man/man1/quorix*.1; do groff -man -ww -z -Tutf8 "$page" 2>&1; done)
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
# The installed test board writes its sample and runs on it.
sample="$stage/board"
bin/quorix-bbs --port 0 --sample "$sample" > "$stage/bbs.log" 2>&1 &
bbs=$!
for _ in $(seq 50); do
  grep -q "on telnet 127.0.0.1:" "$stage/bbs.log" && break
  sleep 0.1
done
kill -INT "$bbs"
wait "$bbs" || true
grep -q "Harbor Light in $sample/ on telnet 127.0.0.1:" "$stage/bbs.log" || {
  echo "quorix-bbs --sample did not start on its sample:"
  cat "$stage/bbs.log"
  exit 1
}
[ -f "$sample/QUORIX.CFG" ] && [ -f "$sample/HOSTDATA/USERS.DAT" ] || {
  echo "quorix-bbs --sample wrote no sample board"
  exit 1
}
rm -rf "$sample" "$stage/bbs.log"

# make uninstall takes every file away again.
cd "$root"
bash scripts/uninstall.sh "$build" "$stage" > /dev/null
left=$(find "$stage" -type f)
if [ -n "$left" ]; then
  echo "make uninstall left:"
  echo "$left"
  exit 1
fi
