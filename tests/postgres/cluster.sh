#!/usr/bin/env bash
# A private PostgreSQL cluster for one test run.
#   cluster.sh start STATEFILE   initdb into a fresh temporary folder, start the server on a
#                                private socket folder and a free loopback port, and write
#                                "URL=..." and "DIR=..." lines to STATEFILE
#   cluster.sh stop STATEFILE    stop that server and remove its folder
#   cluster.sh halt STATEFILE fast|immediate
#                                stop that server (its data stay), as an administrator's
#                                shutdown (fast: sessions are told) or a crash (immediate)
#   cluster.sh resume STATEFILE  start a halted server again, on the same port
# The server runs as an unprivileged user: the caller, or `postgres` (else `nobody`) when the
# caller is root, since the server refuses to run as root.
set -euo pipefail

command=${1:?start or stop}
state=${2:?state file}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "no PostgreSQL server installed (initdb not found)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    local user=postgres
    id "$user" >/dev/null 2>&1 || user=nobody
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- "$@"
  else
    "$@"
  fi
}

# Starts the server of $dir on port $1.
start_server() {
  as_owner "$bin/pg_ctl" -D "$dir/data" -w -t 30 -l "$dir/socket/server.log" start \
    -o "-k $dir/socket -p $1 -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    >/dev/null 2>&1
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

case "$command" in
start)
  dir=$(mktemp -d "${TMPDIR:-/tmp}/zavo-pg-XXXXXX")
  chmod 755 "$dir"
  mkdir "$dir/data" "$dir/socket"
  if [ "$(id -u)" -eq 0 ]; then
    user=postgres; id "$user" >/dev/null 2>&1 || user=nobody
    chown "$user" "$dir/data" "$dir/socket"
  fi
  echo "DIR=$dir" >"$state"
  as_owner "$bin/initdb" -D "$dir/data" -U zavo -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    if start_server "$port"; then
      as_owner "$bin/createdb" -h "$dir/socket" -p "$port" -U zavo zavo
      echo "URL=postgresql://zavo@127.0.0.1:$port/zavo" >>"$state"
      echo "SOCKET=$dir/socket" >>"$state"
      echo "PORT=$port" >>"$state"
      exit 0
    fi
  done
  cat "$dir/socket/server.log" >&2 || true
  exit 1
  ;;
stop)
  [ -f "$state" ] || exit 0
  dir=$(sed -n 's/^DIR=//p' "$state")
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
  rm -f "$state"
  ;;
halt)
  mode=${3:?fast or immediate}
  dir=$(sed -n 's/^DIR=//p' "$state")
  as_owner "$bin/pg_ctl" -D "$dir/data" -m "$mode" -w -t 30 stop >/dev/null
  ;;
resume)
  dir=$(sed -n 's/^DIR=//p' "$state")
  start_server "$(sed -n 's/^PORT=//p' "$state")" || { tail -20 "$dir/socket/server.log" >&2; exit 1; }
  ;;
*)
  echo "usage: cluster.sh start|stop|halt|resume STATEFILE" >&2
  exit 2
  ;;
esac
