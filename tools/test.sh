#!/usr/bin/env bash
# Builds Lumora and runs every test: the normal build, then the sanitizer build (ASan + UBSan), then a short libFuzzer run.
# Usage: tools/test.sh [default|asan|fuzz ...]   (no argument: all three)
set -uo pipefail
cd "$(dirname "$0")/.."

configs=("$@")
((${#configs[@]})) || configs=(default asan fuzz)

export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-2}
export CTEST_OUTPUT_ON_FAILURE=1
status=0
for c in "${configs[@]}"; do
  echo "=== $c: configure and build"
  if ! cmake --preset "$c" >/dev/null || ! cmake --build --preset "$c"; then
    echo "=== $c: BUILD FAILED"; status=1; continue
  fi
  if [ "$c" = fuzz ]; then
    tools/run-fuzzers.sh build-fuzz || status=1
    continue
  fi
  echo "=== $c: tests"
  ctest --preset "$c" --timeout 600 || status=1
done
exit $status
