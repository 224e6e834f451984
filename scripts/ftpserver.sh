#!/usr/bin/env bash
# Starts or stops the Velmora test FTP server (scripts/ftpserver.py) in the background:
#   ftpserver.sh start <folder> [port]   prints 127.0.0.1:<port>; pid in <folder>/ftp.pid
#   ftpserver.sh stop <folder>
# <folder>/static is the login folder of the static-data account (put CONTROL.TXT
# and the numbered run files there); <folder>/upload that of the upload account.
# Point the register at it with OXR2_FTP_SERVER=127.0.0.1:<port> (2121, the
# default port here, is also the register's default address).
set -euo pipefail
cmd="${1:-}"; dir="${2:-}"
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start <folder> [port] | stop <folder>" >&2
  exit 2
fi
if [ "$cmd" = stop ]; then
  if [ -f "$dir/ftp.pid" ]; then
    pid=$(cat "$dir/ftp.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/ftp.pid" "$dir/ftp.port"
  fi
  exit 0
fi
port="${3:-2121}"
mkdir -p "$dir"
rm -f "$dir/ftp.port"
# Debian's python3: the one that has python3-pyftpdlib.
/usr/bin/python3 "$(dirname "$0")/ftpserver.py" --root "$dir" --port "$port" --port-file "$dir/ftp.port" \
  >/dev/null 2>"$dir/ftp.log" &
echo $! > "$dir/ftp.pid"
for _ in $(seq 100); do
  [ -f "$dir/ftp.port" ] && break
  kill -0 "$(cat "$dir/ftp.pid")" 2>/dev/null || { cat "$dir/ftp.log" >&2; exit 1; }
  sleep 0.1
done
[ -f "$dir/ftp.port" ] || { echo "the FTP server did not start" >&2; exit 1; }
echo "127.0.0.1:$(cat "$dir/ftp.port")"
