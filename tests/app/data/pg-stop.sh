#!/usr/bin/env bash
# Stops the test server started by pg-start.sh and removes its folder.
# Usage: pg-stop.sh <work folder>
set -uo pipefail
dir=$1
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  as_pg=(runuser -u postgres --)
fi
if [ -f "$dir/data/postmaster.pid" ]; then
  (cd / && "${as_pg[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null)
fi
rm -rf "$dir"
exit 0
