#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests: a new cluster in a temporary folder,
# owned by an unprivileged user, listening on a free local port and a private socket.
#   scripts/pg-server.sh start   prints: export AR_TEST_PG='...'; export AR_PG_DIR=...;
#                                export AR_PG_CA=... (the CA of the server's TLS certificate)
#                                AR_TEST_PG names the superuser ar; the server also has the roles
#                                the program's databases are made with: ar_owner (no superuser;
#                                owns the tables, as hospital-admin's role does) and ar_runtime
#                                (the program's role), named in AR_TEST_PG_OWNER and AR_TEST_PG_RUNTIME
#   scripts/pg-server.sh start-pair   a primary and a streaming standby with synchronous
#                                     replication; prints: export AR_TEST_PG_PAIR='host=DIR,DIR
#                                     port=P,S user=ar target_session_attrs=read-write'; export AR_PG_PAIR_DIR=DIR
#   scripts/pg-server.sh fail-over DIR   stops the primary at once and promotes the standby
#   scripts/pg-server.sh stop DIR
#   scripts/pg-server.sh halt DIR      stops the server, keeping the cluster
#   scripts/pg-server.sh restart DIR   (re)starts it with the same port and options
set -euo pipefail
bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
owner=postgres
as_owner() { if [ "$(id -un)" = "$owner" ]; then "$@"; else runuser -u "$owner" -- "$@"; fi; }
[ "$(id -u)" -eq 0 ] || owner=$(id -un)

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
new_dir() {
    local dir
    dir=$(mktemp -d "/tmp/$1.XXXXXX")
    chown "$owner" "$dir"
    chmod 700 "$dir"
    echo "$dir"
}
# make_certificates DIR: a throwaway CA (DIR/ca.crt) and the server's certificate for
# localhost and 127.0.0.1 signed by it, so that the tests connect with sslmode=verify-full.
make_certificates() {
    (
        cd "$1"
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Admission Record test CA" \
            -keyout ca.key -out ca.crt 2>/dev/null
        openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
        printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >server.ext
        openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
            -extfile server.ext -out server.crt 2>/dev/null
        rm -f ca.key server.csr server.ext ca.srl
        chmod 600 server.key
        chown "$owner" server.key server.crt ca.crt
    )
}
tls_options() { echo "-c ssl=on -c ssl_cert_file=$1/server.crt -c ssl_key_file=$1/server.key"; }

# start_server DIR CLUSTER PORT [server options]
start_server() {
    as_owner "$bindir/pg_ctl" -D "$1/$2" -l "$1/$2.log" -w \
        -o "-p $3 -k $1 -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off ${4:-}" start >/dev/null
}

case "${1:-}" in
start)
    dir=$(new_dir ar-pg)
    port=$(free_port)
    as_owner "$bindir/initdb" -D "$dir/data" -U ar --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
    make_certificates "$dir"
    start_server "$dir" data "$port" "$(tls_options "$dir")"
    as_owner "$bindir/psql" -h "$dir" -p "$port" -U ar -d postgres -qAt \
        -c "CREATE ROLE ar_owner LOGIN CREATEDB NOSUPERUSER" -c "CREATE ROLE ar_runtime LOGIN NOSUPERUSER" \
        -c "GRANT pg_signal_backend TO ar_owner" >/dev/null
    echo "export AR_TEST_PG='host=$dir port=$port user=ar'; export AR_PG_DIR=$dir; export AR_PG_PORT=$port;" \
        "export AR_PG_CA=$dir/ca.crt; export AR_TEST_PG_OWNER=ar_owner; export AR_TEST_PG_RUNTIME=ar_runtime"
    ;;
halt)
    dir=${2:?usage: pg-server.sh halt DIR}
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
restart)
    dir=${2:?usage: pg-server.sh restart DIR}
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/data.log" -m fast -w restart >/dev/null
    ;;
start-pair)
    dir=$(new_dir ar-pgpair)
    primary=$(free_port)
    standby=$(free_port)
    as_owner "$bindir/initdb" -D "$dir/primary" -U ar --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
    # A commit returns only once the standby has it: a save the nurse saw succeed survives the primary.
    start_server "$dir" primary "$primary" "-c synchronous_standby_names=standby"
    as_owner "$bindir/pg_basebackup" -h "$dir" -p "$primary" -U ar -D "$dir/standby" -R -X stream
    start_server "$dir" standby "$standby" "-c cluster_name=standby"
    for _ in $(seq 100); do
        state=$(as_owner "$bindir/psql" -h "$dir" -p "$primary" -U ar -d postgres -Atc \
            "select sync_state from pg_stat_replication where application_name = 'standby'")
        [ "$state" = sync ] && break
        sleep 0.2
    done
    [ "$state" = sync ] || { echo "the standby did not become synchronous" >&2; exit 1; }
    echo "export AR_TEST_PG_PAIR='host=$dir,$dir port=$primary,$standby user=ar target_session_attrs=read-write'; export AR_PG_PAIR_DIR=$dir"
    ;;
fail-over)
    dir=${2:?usage: pg-server.sh fail-over DIR}
    as_owner "$bindir/pg_ctl" -D "$dir/primary" -m immediate stop >/dev/null
    as_owner "$bindir/pg_ctl" -D "$dir/standby" -w promote >/dev/null
    ;;
stop)
    dir=${2:?usage: pg-server.sh stop DIR}
    for cluster in data primary standby; do
        [ ! -d "$dir/$cluster" ] || as_owner "$bindir/pg_ctl" -D "$dir/$cluster" -m immediate stop >/dev/null 2>&1 || true
    done
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start | start-pair | fail-over DIR | stop DIR | halt DIR | restart DIR" >&2
    exit 2
    ;;
esac
