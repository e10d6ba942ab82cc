#!/usr/bin/env bash
# Builds Lumora and starts it from its program folder (build/bin). The first start finds an
# empty local database there; log in as "admin" with an empty password.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default
[ -e build/bin/OrvoData.db ] || build/bin/lumora-initdb build/bin/OrvoData.db
exec build/bin/lumora "$@"
