#!/usr/bin/env bash
# A primary PostgreSQL server and its streaming standby on loopback, for the failover test.
# Usage: pg-pair.sh start <work folder> <schema script>
#        pg-pair.sh kill-primary <work folder>   (stopped hard, as a crash would)
#        pg-pair.sh promote <work folder>        (the standby becomes the primary)
#        pg-pair.sh stop <work folder>
# Both live in a fresh folder under the system temporary folder (run as postgres when root);
# <work folder>/server names it and <work folder>/pair.conn (host, primary and standby
# ports, database) is written once the standby streams. Replication is synchronous, so a
# commit the primary confirmed is on the standby too. A failed start stops what it started
# and prints the server logs.
set -uo pipefail

cmd=$1
work=$2
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "pg-pair: no PostgreSQL server programs under /usr/lib/postgresql" >&2
  exit 1
fi
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  as_pg=(runuser -u postgres --)
fi
server_dir() { [ -f "$work/server" ] && cat "$work/server"; }
ctl() { (cd / && "${as_pg[@]}" "$bindir/pg_ctl" "$@"); }

stop_all() {
  local dir
  dir=$(server_dir) || return 0
  for node in primary standby; do
    if [ -n "$dir" ] && [ -f "$dir/$node/postmaster.pid" ]; then
      ctl -D "$dir/$node" -m immediate -w stop >/dev/null 2>&1
    fi
  done
  # Only a folder this script made: the record could have been edited.
  case "$dir" in
    */lumora-pair.*) rm -rf "$dir" ;;
  esac
  rm -rf "$work"
}

fail() {
  echo "pg-pair: $1" >&2
  local dir
  dir=$(server_dir)
  for log in "$dir"/*.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }
  done
  stop_all
  exit 1
}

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

start_node() { # <node> <port>
  ctl -D "$dir/$1" -l "$dir/$1.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -p $2 -k $dir -c fsync=off -c max_connections=30" start >/dev/null 2>&1
}

case "$cmd" in
start)
  schema=$3
  stop_all
  mkdir -p "$work"
  tmp=${TMPDIR:-/tmp}
  [ "$(id -u)" -ne 0 ] || tmp=/tmp
  dir=$(mktemp -d "$tmp/lumora-pair.XXXXXX") || exit 1
  printf '%s\n' "$dir" >"$work/server"
  [ "$(id -u)" -ne 0 ] || chown postgres "$dir"
  cd "$dir" || exit 1
  "${as_pg[@]}" "$bindir/initdb" -D "$dir/primary" -U postgres -A trust -E UTF8 --no-locale \
    >"$dir/initdb.log" 2>&1 || fail "initdb failed"
  cat >>"$dir/primary/postgresql.conf" <<CONF
wal_level = replica
wal_sender_timeout = 5s
CONF
  p1=""
  for _ in 1 2 3 4 5; do
    p=$(free_port)
    if start_node primary "$p"; then p1=$p; break; fi
  done
  [ -n "$p1" ] || fail "the primary did not start"
  psql_run() { psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -U postgres "$@"; }
  psql_run -p "$p1" -d postgres -c "CREATE DATABASE lumora" >/dev/null || fail "no database"
  psql_run -p "$p1" -d lumora -f "$schema" >/dev/null ||
    fail "loading the schema failed"
  "${as_pg[@]}" "$bindir/pg_basebackup" -h 127.0.0.1 -p "$p1" -U postgres -D "$dir/standby" -R -X stream -c fast \
    >"$dir/basebackup.log" 2>&1 || fail "pg_basebackup failed"
  p2=""
  for _ in 1 2 3 4 5; do
    p=$(free_port)
    if start_node standby "$p"; then p2=$p; break; fi
  done
  [ -n "$p2" ] || fail "the standby did not start"
  # Synchronous from now on (before, a commit would wait for a standby not yet there); the
  # standby was copied without it, so once promoted it takes writes alone.
  psql_run -p "$p1" -d postgres -c "ALTER SYSTEM SET synchronous_standby_names = '*'" \
    -c "SELECT pg_reload_conf()" >/dev/null || fail "synchronous replication not set"
  streaming=0
  for _ in $(seq 1 100); do
    state=$(psql -X -At -h 127.0.0.1 -p "$p1" -U postgres -d postgres \
      -c "select sync_state from pg_stat_replication where state = 'streaming'" 2>/dev/null)
    if [ "$state" = "sync" ]; then streaming=1; break; fi
    sleep 0.1
  done
  [ "$streaming" -eq 1 ] || fail "the standby does not stream"
  printf 'host=127.0.0.1\nprimary=%s\nstandby=%s\nuser=postgres\ndatabase=lumora\n' "$p1" "$p2" >"$work/pair.conn.tmp"
  mv "$work/pair.conn.tmp" "$work/pair.conn"
  echo "pg-pair: primary on 127.0.0.1:$p1, standby on 127.0.0.1:$p2"
  ;;
kill-primary)
  dir=$(server_dir) || fail "not started"
  ctl -D "$dir/primary" -m immediate -w stop >/dev/null 2>&1 || fail "the primary did not stop"
  ;;
promote)
  dir=$(server_dir) || fail "not started"
  ctl -D "$dir/standby" -w -t 30 promote >/dev/null 2>&1 || fail "the standby was not promoted"
  ;;
stop)
  stop_all
  ;;
*)
  echo "pg-pair: unknown command $cmd" >&2
  exit 2
  ;;
esac
exit 0
