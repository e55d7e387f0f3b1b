#!/usr/bin/env bash
# make test: a normal and a sanitizer build with every test, each fuzz target
# for a short run, then the format, code map and floor checks. Every step
# runs even when one before it failed; the last line counts the tests passed
# and failed, and the exit status is 0 only when everything passed.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
asan=${ASAN_BUILD:-build-asan}
passed=0
failed=0
broken=()

# Runs one ctest directory and adds its counts.
run_ctest() {
  local dir=$1 label=$2 log
  log=$(mktemp)
  (cd "$dir" && ctest --output-on-failure -j4) 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  # "95% tests passed, 3 tests failed out of 60"
  local line total fails
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  rm -f "$log"
  if [ -z "$line" ]; then
    broken+=("$label: ctest did not run")
    return
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  fails=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - fails))
  failed=$((failed + fails))
  [ "$status" -eq 0 ] || broken+=("$label: $fails of $total tests failed")
}

step() {
  local label=$1
  shift
  "$@" || broken+=("$label failed")
}

if step "normal build" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORIX_WERROR=ON && step "normal build" cmake --build "$build"; then
  run_ctest "$build" "normal build"
fi
if step "sanitizer build" cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUORIX_WERROR=ON -DQUORIX_SANITIZE=ON && step "sanitizer build" cmake --build "$asan"; then
  run_ctest "$asan" "sanitizer build"
fi
step "fuzzing" bash scripts/fuzz.sh
step "format check" bash scripts/check-format.sh
step "code map check" bash scripts/check-code-map.sh
step "floor check" python3 scripts/check-layers.py

echo
for b in "${broken[@]}"; do
  echo "make test: $b"
done
echo "make test: $passed tests passed, $failed failed$([ ${#broken[@]} -eq 0 ] && echo ', every check clean')"
[ ${#broken[@]} -eq 0 ]
