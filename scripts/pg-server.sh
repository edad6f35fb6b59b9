#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests: a new cluster in a temporary folder,
# owned by an unprivileged user, listening on a free local port and a private socket.
#   scripts/pg-server.sh start   prints: export AR_TEST_PG='...'; export AR_PG_DIR=...
#   scripts/pg-server.sh stop DIR
#   scripts/pg-server.sh halt DIR      stops the server, keeping the cluster
#   scripts/pg-server.sh restart DIR   (re)starts it with the same port and options
set -euo pipefail
bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
owner=postgres
as_owner() { if [ "$(id -un)" = "$owner" ]; then "$@"; else runuser -u "$owner" -- "$@"; fi; }
[ "$(id -u)" -eq 0 ] || owner=$(id -un)

case "${1:-}" in
start)
    dir=$(mktemp -d /tmp/ar-pg.XXXXXX)
    chown "$owner" "$dir"
    chmod 700 "$dir"
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    as_owner "$bindir/initdb" -D "$dir/data" -U ar --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off" start >/dev/null
    echo "export AR_TEST_PG='host=$dir port=$port user=ar'; export AR_PG_DIR=$dir; export AR_PG_PORT=$port"
    ;;
halt)
    dir=${2:?usage: pg-server.sh halt DIR}
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
restart)
    dir=${2:?usage: pg-server.sh restart DIR}
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w restart >/dev/null
    ;;
stop)
    dir=${2:?usage: pg-server.sh stop DIR}
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start | stop DIR | halt DIR | restart DIR" >&2
    exit 2
    ;;
esac
