#!/usr/bin/env bash
# make uninstall: removes every file `make install` installed, as the build's
# install manifest lists them (under DESTDIR when given), and the share
# directory it made.
#   uninstall.sh BUILD [DESTDIR]
set -euo pipefail
build=${1:-build}
destdir=${2:-}
manifest="$build/install_manifest.txt"
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest not found: nothing was installed from $build" >&2
  exit 1
fi
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  rm -f -- "$destdir$file"
  echo "removed $destdir$file"
done <"$manifest"
# The directories the sample board's files went into, when now empty.
while IFS= read -r file || [ -n "$file" ]; do
  dir=$(dirname -- "$destdir$file")
  while [ "$dir" != / ] && [ "$dir" != . ] && rmdir -- "$dir" 2>/dev/null; do
    dir=$(dirname -- "$dir")
  done
done < <(grep '/share/quorix/' "$manifest" || true)
