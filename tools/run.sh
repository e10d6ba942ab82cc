#!/usr/bin/env bash
# Builds Lumora (only the program, its libraries and the database tool: no tests or
# benchmarks) and starts it from its program folder (build/bin). The first start finds an
# empty local database there; log in as "admin" with an empty password.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build build --target lumora lumora_local_database
[ -e build/bin/OrvoData.db ] || build/bin/lumora-initdb build/bin/OrvoData.db
exec build/bin/lumora "$@"
