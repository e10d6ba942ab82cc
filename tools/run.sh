#!/usr/bin/env bash
# Builds Lumora and starts it from its program folder (build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default
exec build/bin/lumora "$@"
