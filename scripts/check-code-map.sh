#!/usr/bin/env bash
# Fails when a source file is missing from CODE-MAP.md (a pair X.h/X.cpp may
# stand as X.{h,cpp}; X_test.cpp and X_fake_test.cpp are covered by X).
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
while read -r f; do
  base=${f%.*}
  owner=${base%_fake_test}; owner=${owner%_test}
  if ! grep -qF -e "\`$f\`" -e "\`$base.{h,cpp}\`" -e "\`$owner.{h,cpp}\`" -e "\`$owner.cpp\`" -e "\`$owner.h\`" CODE-MAP.md; then
    echo "CODE-MAP.md does not mention $f"
    missing=1
  fi
done < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
exit $missing
