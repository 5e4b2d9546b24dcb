#!/usr/bin/env bash
# A private CUPS server for the printing tests, so they print through real queues without
# touching the machine's own printing:
#
#   private-cupsd.sh start CLIENT_DIR   starts cupsd in a fresh folder (configuration, spool,
#                                       socket, logs), adds the cups-pdf queues and writes
#                                       CLIENT_DIR/client.conf, which points libcups (and so Qt)
#                                       at it when the tests run with CUPS_SERVERROOT=CLIENT_DIR
#   private-cupsd.sh stop CLIENT_DIR    stops it and removes its folder and CLIENT_DIR
#
# Queues: "ZavoLetter" (the default, Letter paper) and "ZavoA4" (A4 paper). Each writes the
# PDFs it receives into its own folder, named in CLIENT_DIR/queues ("queue folder" per line).
#
# cups-pdf reads its settings only from /etc/cups and must run as root. The server therefore runs
# in a mount namespace of its own in which its folder is /etc/cups, so that the settings it reads
# are the private ones; where no namespace can be made, the queues' own settings files go into
# the real /etc/cups under names of this run only, and stop removes them.
set -euo pipefail

action=${1:?start or stop}
client=${2:?client folder}
queues=(ZavoLetter:Letter ZavoA4:A4)

stop() {
  [ -f "$client/server" ] || { rm -rf "$client"; return 0; }
  local dir pid
  dir=$(cat "$client/server")
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  if [ -f "$dir/etc-files" ]; then
    while read -r f; do rm -f "$f"; done <"$dir/etc-files"
  fi
  rm -rf "$dir" "$client"
}

fail() {
  echo "private-cupsd: $*" >&2
  [ -n "${dir:-}" ] && [ -f "$dir/log/error_log" ] && tail -n 30 "$dir/log/error_log" >&2
  stop
  exit 1
}

start() {
  stop
  [ "$(id -u)" -eq 0 ] || { echo "private-cupsd: cups-pdf needs the tests to run as root" >&2; exit 1; }
  for tool in cupsd lpadmin lpstat; do command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin; done
  command -v cupsd >/dev/null || { echo "private-cupsd: cupsd is not installed (scripts/install-deps.sh)" >&2; exit 1; }
  [ -x /usr/lib/cups/backend/cups-pdf ] || { echo "private-cupsd: printer-driver-cups-pdf is not installed" >&2; exit 1; }

  # Short, so the socket's path fits a socket address.
  dir=$(mktemp -d /tmp/zavo-cupsd.XXXXXX)
  chmod 755 "$dir"
  mkdir -p "$client" "$dir"/{etc/ppd,etc/ssl,spool/tmp,cache,state,log,cups-pdf}
  chmod 0710 "$dir/spool" && chgrp lp "$dir/spool"
  chmod 1770 "$dir/spool/tmp" && chgrp lp "$dir/spool/tmp"
  echo "$dir" >"$client/server"

  cat >"$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
WebInterface No
Browsing No
DefaultShared No
MaxJobs 0
PreserveJobHistory Yes
PageLogFormat %p|%j|%P|%C|%{copies}|%{media}|%{job-name}
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Location /admin>
  Order allow,deny
  Allow localhost
</Location>
CONF
  cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup root
FileDevice No
CONF
  : >"$dir/etc/printers.conf"

  # cups-pdf's settings: one file for each queue, each with its own output folder.
  local etc=$dir/etc namespace=yes
  if ! unshare --mount --propagation private true 2>/dev/null; then
    namespace=no
    etc=/etc/cups
    : >"$dir/etc-files"
  fi
  local q name paper
  for q in "${queues[@]}"; do
    name=${q%%:*}-${dir##*.}
    mkdir -p "$dir/cups-pdf/$name"
    cat >"$etc/cups-pdf-$name.conf" <<CONF
Out $dir/cups-pdf/$name
AnonDirName $dir/cups-pdf/$name
Spool $dir/cups-pdf/spool
Log $dir/log
GSTmp $dir/spool/tmp
Label 1
TitlePref 1
Grp root
CONF
    [ "$namespace" = no ] && echo "$etc/cups-pdf-$name.conf" >>"$dir/etc-files"
  done

  if [ "$namespace" = yes ]; then
    # The server and every filter and backend it runs see the private folder as /etc/cups.
    setsid unshare --mount --propagation private \
      sh -c 'mount --bind "$1/etc" /etc/cups && exec cupsd -f -c "$1/etc/cupsd.conf" -s "$1/etc/cups-files.conf"' \
      sh "$dir" </dev/null >"$dir/log/cupsd.out" 2>&1 &
  else
    setsid cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
  fi
  echo $! >"$dir/cupsd.pid"

  export CUPS_SERVER=$dir/cups.sock
  for _ in $(seq 100); do
    [ -S "$dir/cups.sock" ] && lpstat -r >/dev/null 2>&1 && break
    kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || fail "cupsd ended at start: $(cat "$dir/log/cupsd.out")"
    sleep 0.1
  done
  lpstat -r >/dev/null 2>&1 || fail "cupsd did not answer"

  : >"$client/queues"
  local first=""
  for q in "${queues[@]}"; do
    name=${q%%:*}-${dir##*.}
    paper=${q##*:}
    lpadmin -p "$name" -E -v "cups-pdf:/$name" -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -o "PageSize=$paper" 2>/dev/null ||
      lpadmin -p "$name" -E -v "cups-pdf:/$name" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -o "PageSize=$paper" ||
      fail "cannot add the queue $name"
    # Text stays text on its way through PostScript, so the tests can read the jobs back.
    lpadmin -p "$name" -o printer-error-policy=abort-job -o pdftops-renderer-default=pdftocairo
    echo "$name $dir/cups-pdf/$name" >>"$client/queues"
    [ -n "$first" ] || first=$name
  done
  lpadmin -d "$first" || fail "cannot make $first the default"
  echo "ServerName $dir/cups.sock" >"$client/client.conf"
  echo "private-cupsd: $dir, queues: $(cut -d' ' -f1 "$client/queues" | tr '\n' ' ')"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop CLIENT_DIR" >&2; exit 2 ;;
esac
