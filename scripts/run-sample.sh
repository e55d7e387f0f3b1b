#!/usr/bin/env bash
# Builds a fresh copy of the sample BBS and runs the door on it, in a
# directory of its own: the board of `make bbs` (sample-bbs) is left alone.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
bbs="$root/$build/sample-run"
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
echo "(a user the sysop deleted gets no log line: the pass closes his case and"
echo " puts his name on the blacklist)"

# A local voting call: the sysop, one of the board's members, votes at the
# keyboard on the applicants still in limbo. It needs a terminal.
if [ -t 0 ] && [ -t 1 ]; then
  echo
  echo "--- quorix /V: you are the sysop of Harbor Light, voting at the keyboard ---"
  echo "(press Enter to start)"
  read -r _
  status=0
  "$root/$build/quorix" /V || status=$?
  echo
  echo "quorix /V ended with exit code $status (1 is a finished call)"
  echo "--- $bbs/DATA/QUORIX.LOG ---"
  cat "$bbs/DATA/QUORIX.LOG"
else
  echo
  echo "To vote on the sample's applicants, run in a terminal:"
  echo "  cd $bbs && $root/$build/quorix /V"
fi
