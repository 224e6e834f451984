#!/usr/bin/env bash
# Starts or stops a private Firebird 3 server for tests:
#   fbserver.sh start <folder> <port>   (prints nothing; pid in <folder>/server.pid)
#   fbserver.sh stop <folder>
# Everything the server reads or writes lives in <folder>: its configuration
# root, lock folder, engine log (firebird.log) and its own security database
# (SYSDBA password "pinecrest"), made new here. The installed Firebird's
# configuration and security database are never opened. It listens on
# 127.0.0.1 only. Debian's fbguard needs systemd, so the server binary is run
# directly.
set -euo pipefail
cmd="$1"; dir="$2"
sys=/usr/lib/x86_64-linux-gnu/firebird/3.0
syslog=/var/log/firebird/firebird3.0.log
if [ "$cmd" = stop ]; then
  if [ -f "$dir/server.pid" ]; then
    pid=$(cat "$dir/server.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/server.pid"
  fi
  exit 0
fi
port="$3"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
mkdir -p "$dir/root" "$dir/lock"
# The message file and the character-set module are the installed ones.
for f in firebird.msg intl; do ln -sfn "$sys/$f" "$dir/root/$f"; done
cat > "$dir/root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
ServerMode = SuperClassic
SecurityDatabase = $dir/security3.fdb
AuthServer = Srp, Legacy_Auth
UserManager = Srp
WireCrypt = Enabled
CONF
: > "$dir/root/databases.conf"
: >> "$dir/firebird.log"
export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock"
unset FIREBIRD_MSG

# The server's own start, written into its folder: the security database on
# first use, then the server.
cat > "$dir/start.sh" <<SH
if [ "\${1:-}" = private-log ] && [ -f "$syslog" ]; then
  mount --bind "$dir/firebird.log" "$syslog"
fi
if [ ! -f "$dir/security3.fdb" ]; then
  isql-fb -q >/dev/null <<SQL
create database '$dir/security3.fdb' user SYSDBA;
create user SYSDBA password 'pinecrest' using plugin Srp;
commit;
SQL
fi
exec /usr/sbin/firebird
SH
# The engine's log path is fixed in the package. Where a private mount
# namespace can be had (root), the server sees the folder's own log file in
# its place.
if unshare -m --propagation private true 2>/dev/null; then
  unshare -m --propagation private bash "$dir/start.sh" private-log >"$dir/server.log" 2>&1 &
else
  echo "fbserver.sh: no private mount namespace; the engine log goes to $syslog" >&2
  bash "$dir/start.sh" >"$dir/server.log" 2>&1 &
fi
echo $! > "$dir/server.pid"
# Ready when the port accepts connections.
for _ in $(seq 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then exit 0; fi
  sleep 0.1
done
echo "Firebird server did not start on port $port" >&2
cat "$dir/server.log" >&2 || true
exit 1
