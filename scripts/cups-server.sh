#!/usr/bin/env bash
# A private CUPS daemon for the tests: its own configuration folder and port, one
# cups-pdf queue as the default printer. Nothing of the machine's CUPS is touched.
#   scripts/cups-server.sh start   prints: export AR_CUPS_SERVER=127.0.0.1:PORT; export AR_CUPS_DIR=...;
#                                  export AR_CUPS_QUEUE=...; export AR_CUPS_PDF_DIR=...
# A client reaches it with CUPS_SERVER=$AR_CUPS_SERVER (libcups, and so Qt, reads it);
# it is not exported as such, so that only the tests meant for the queue print there.
#   scripts/cups-server.sh stop DIR
set -euo pipefail
queue=ar-test-pdf

case "${1:-}" in
start)
    dir=$(mktemp -d /tmp/ar-cups.XXXXXX)
    chmod 755 "$dir"
    mkdir -p "$dir"/{cache,state,spool,log,temp,ppd}
    chown lp:lp "$dir"/{cache,state,spool,log,temp}
    chmod 0710 "$dir/spool"
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    cat >"$dir/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Browsing Off
LogLevel warn
# Only this machine reaches the port; no operation asks for a password.
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    # cupsd refuses to run jobs as root, so it drops to lp; every folder is our own.
    cat >"$dir/cups-files.conf" <<CONF
User lp
Group lp
SystemGroup root
ServerRoot $dir
CacheDir $dir/cache
StateDir $dir/state
RequestRoot $dir/spool
TempDir $dir/temp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
CONF
    # In a session of its own, so it outlives the shell that started it.
    setsid cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 </dev/null &
    echo $! >"$dir/daemon.pid"
    export CUPS_SERVER=127.0.0.1:$port
    for _ in $(seq 50); do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.2; done
    lpadmin -p "$queue" -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
    # The queue turns the job into PostScript and back into PDF; poppler's cairo
    # renderer keeps the text of the pages readable on the way.
    lpadmin -p "$queue" -o pdftops-renderer-default=pdftocairo
    lpadmin -d "$queue"
    # cups-pdf writes into the PDF folder of the job's user, by the passwd entry's home.
    pdf_dir="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
    echo "export AR_CUPS_SERVER=$CUPS_SERVER; export AR_CUPS_DIR=$dir; export AR_CUPS_QUEUE=$queue; export AR_CUPS_PDF_DIR=$pdf_dir"
    ;;
stop)
    dir=${2:?usage: cups-server.sh stop DIR}
    [ -f "$dir/daemon.pid" ] && kill "$(cat "$dir/daemon.pid")" 2>/dev/null || true
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start | stop DIR" >&2
    exit 2
    ;;
esac
