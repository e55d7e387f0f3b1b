#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in build-fuzz (clang, AddressSanitizer
# and UBSan) and runs each for RUNS executions (default 2000) from its seed
# corpus fuzz/corpus/TARGET/. Further arguments go to every target as
# libFuzzer options (e.g. -max_total_time=60 with RUNS -1). The inputs a run
# finds stay in build-fuzz/corpus/TARGET/ for the next run; a crash, a leak,
# a sanitizer report or a broken property fails the script and leaves the
# input in build-fuzz/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-2000}
shift || true
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORIX_FUZZ=ON -DQUORIX_WERROR=ON >/dev/null
cmake --build "$build" --target quorix_fuzz

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The targets run side by side; the table follows once all have ended.
pids=()
for seeds in "$PWD"/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  mkdir -p "$build/corpus/$name" "$build/findings/$name"
  TMPDIR="$scratch" "$build/fuzz/quorix_fuzz_$name" -runs="$runs" -seed=1 \
    -artifact_prefix="$build/findings/$name/" "$@" "$build/corpus/$name" "$seeds" \
    >"$scratch/$name.log" 2>&1 &
  pids+=("$name:$!")
done
failed=0
printf '%-16s %12s %8s  %s\n' target executions seconds result
for entry in "${pids[@]}"; do
  name=${entry%%:*}
  log="$scratch/$name.log"
  result=clean
  if ! wait "${entry#*:}"; then
    result=FINDING
    failed=1
    cat "$log"
  fi
  done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1 || true)
  execs=$(awk '{print $2}' <<<"$done_line")
  secs=$(awk '{print $5}' <<<"$done_line")
  printf '%-16s %12s %8s  %s\n' "$name" "${execs:--}" "${secs:--}" "$result"
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz: findings in $build/findings/"
fi
exit "$failed"
