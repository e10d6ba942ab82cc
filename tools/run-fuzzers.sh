#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a few seconds each (FUZZ_SECONDS).
set -uo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
secs=${FUZZ_SECONDS:-5}
status=0
# Inputs that make a target fail are kept here, not in the source tree.
artifacts=$dir/fuzz-artifacts
mkdir -p "$artifacts"
shopt -s nullglob
for f in "$dir"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  work=$(mktemp -d)
  [ -d "tests/fuzz/corpus/$name" ] && cp -r "tests/fuzz/corpus/$name/." "$work/"
  echo "=== fuzz $name (${secs}s)"
  if ! "$f" -max_total_time="$secs" -print_final_stats=0 -artifact_prefix="$artifacts/$name-" "$work" >"$work.log" 2>&1; then
    tail -n 60 "$work.log"; echo "=== fuzz $name FAILED"; status=1
  else
    # How much of the code libFuzzer sees, and how far the run got.
    grep -oE '[0-9]+ inline 8-bit counters' "$work.log" | head -n 1
    grep -E '^Done|^#[0-9]+.*DONE' "$work.log" | tail -n 1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
