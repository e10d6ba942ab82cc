#!/usr/bin/env bash
# Stops the test server started by pg-start.sh and removes its folder and the records of it.
# Usage: pg-stop.sh <work folder>
set -uo pipefail
work=$1
[ -f "$work/server" ] || { rm -rf "$work"; exit 0; }
dir=$(cat "$work/server")
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  as_pg=(runuser -u postgres --)
fi
if [ -n "$dir" ] && [ -f "$dir/data/postmaster.pid" ]; then
  (cd / && "${as_pg[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null)
fi
# Only a folder pg-start.sh made: the record could have been edited.
case "$dir" in
  */lumora-pg.*) rm -rf "$dir" ;;
esac
rm -rf "$work"
exit 0
