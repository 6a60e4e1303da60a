#!/usr/bin/env bash
# The private PostgreSQL 15 cluster of one test run, on 127.0.0.1 and a free
# port, in a temporary folder.
#   pgcluster.sh start STATE   writes STATE/conninfo and STATE/pgpass
#   pgcluster.sh stop STATE    stops the cluster and removes its folder
# Tests run as root and PostgreSQL refuses root: the cluster runs as the
# postgres user (or nobody). Without PostgreSQL 15 nothing starts and the
# server tests skip themselves.
set -u
cmd=${1:-}
state=${2:-}
[ -n "$state" ] || { echo "usage: $0 start|stop STATE" >&2; exit 2; }
bin=/usr/lib/postgresql/15/bin

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}

stop() {
  [ -f "$state/dir" ] || return 0
  dir=$(cat "$state/dir")
  owner=$(stat -c %U "$dir" 2>/dev/null || echo nobody)
  [ -f "$dir/data/postmaster.pid" ] && as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1
  rm -rf "$dir"
  rm -f "$state/dir" "$state/conninfo" "$state/pgpass"
}

case "$cmd" in
start)
  stop
  mkdir -p "$state"
  if [ ! -x "$bin/initdb" ]; then
    echo "PostgreSQL 15 is not installed: the server tests skip themselves"
    exit 0
  fi
  owner=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    owner=postgres
    id postgres >/dev/null 2>&1 || owner=nobody
  fi
  dir=$(mktemp -d /tmp/salon-pgtest.XXXXXX)
  echo "$dir" > "$state/dir"
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  printf '%s\n' "$password" > "$dir/pw"
  chown -R "$owner" "$dir"
  chmod 700 "$dir"
  if ! as_owner "$bin/initdb" -D "$dir/data" -U salon --pwfile="$dir/pw" -A scram-sha-256 -E UTF8 --locale=C \
       >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log"
    stop
    exit 1
  fi
  rm -f "$dir/pw"
  for _ in $(seq 1 20); do
    port=$((20000 + RANDOM % 40000))
    (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue  # taken
    if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
         -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off -c wal_level=minimal -c max_wal_senders=0 -c max_wal_size=256MB -c max_connections=200" start >/dev/null; then
      # The password reaches libpq the way it reaches every libpq program.
      umask 077
      printf '127.0.0.1:%s:*:salon:%s\n' "$port" "$password" > "$state/pgpass"
      echo "host=127.0.0.1 port=$port user=salon dbname=postgres" > "$state/conninfo"
      echo "PostgreSQL 15 on 127.0.0.1:$port in $dir"
      exit 0
    fi
  done
  cat "$dir/server.log" 2>/dev/null
  stop
  exit 1
  ;;
stop)
  stop
  ;;
*)
  echo "usage: $0 start|stop STATE" >&2
  exit 2
  ;;
esac
