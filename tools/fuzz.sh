#!/usr/bin/env bash
# Builds the fuzz configuration (clang + libFuzzer, every library instrumented) and runs
# every fuzz target for longer than CI does, one after another.
# Usage: tools/fuzz.sh [seconds per target]   (default 600)
set -uo pipefail
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz || exit 1
FUZZ_SECONDS=${1:-600} exec tools/run-fuzzers.sh build-fuzz
