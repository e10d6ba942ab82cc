#!/usr/bin/env bash
# Starts a throwaway PostgreSQL server on loopback for the data-module tests.
# Usage: pg-start.sh <work folder> <schema script>
# The server lives in a fresh folder under the system temporary folder, one its account can
# enter wherever the build tree is (a clone inside a 0700 folder, or under /root). The work
# folder only records it: <work folder>/server names the server's folder, and
# <work folder>/pg.conn (host, port, user, template database) is written once the server is
# up and the template holds the schema; the tests read it. Prints the server log on failure.
set -uo pipefail

dir=$1
schema=$2
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "pg-start: no PostgreSQL server programs under /usr/lib/postgresql" >&2
  exit 1
fi

as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  as_pg=(runuser -u postgres --)
fi

# A server left over from an aborted run of this work folder.
"$(dirname "$0")/pg-stop.sh" "$dir"
mkdir -p "$dir"
work=$(cd "$dir" && pwd)
tmp=${TMPDIR:-/tmp}
# As root the server runs as postgres, which may not enter a private TMPDIR.
[ "$(id -u)" -ne 0 ] || tmp=/tmp
dir=$(mktemp -d "$tmp/lumora-pg.XXXXXX") || exit 1
printf '%s\n' "$dir" >"$work/server"
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$dir"
fi
cd "$dir" || exit 1

if ! "${as_pg[@]}" "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1; then
  echo "pg-start: initdb failed:" >&2
  cat "$dir/initdb.log" >&2
  exit 1
fi

# A random high port; a start on a port that is taken fails and the next attempt takes another.
free_port() {
  local p
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    p=$(( 20000 + RANDOM % 30000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return
    fi
  done
  echo "$p"
}

started=0
for attempt in 1 2 3 4 5; do
  port=$(free_port)
  if "${as_pg[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=40" start >/dev/null 2>&1; then
    started=1
    break
  fi
  echo "pg-start: start on port $port failed (attempt $attempt)" >&2
done
if [ "$started" -ne 1 ]; then
  echo "pg-start: the server did not start; its log:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi

psql_run() {
  psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres "$@"
}
if ! psql_run -d postgres -c "CREATE DATABASE lumora_template" ||
   ! psql_run -d lumora_template -f "$schema" >/dev/null; then
  echo "pg-start: loading the schema failed; server log:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi

printf 'host=127.0.0.1\nport=%s\nuser=postgres\ntemplate=lumora_template\n' "$port" >"$work/pg.conn.tmp"
mv "$work/pg.conn.tmp" "$work/pg.conn"
echo "pg-start: PostgreSQL on 127.0.0.1:$port"
