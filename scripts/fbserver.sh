#!/usr/bin/env bash
# Starts or stops a private Firebird 3 server for tests:
#   fbserver.sh start <folder> <port>   (prints nothing; pid in <folder>/server.pid)
#   fbserver.sh stop <folder>
# The server has its own config root, lock folder and security database (SYSDBA
# password "pinecrest") and listens on 127.0.0.1 only. Debian's fbguard needs
# systemd, so the server binary is run directly.
set -euo pipefail
cmd="$1"; dir="$2"
sys=/usr/lib/x86_64-linux-gnu/firebird/3.0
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
mkdir -p "$dir/root" "$dir/lock"
for f in firebird.msg intl plugins UDF lib; do ln -sfn "$sys/$f" "$dir/root/$f"; done
cp /etc/firebird/3.0/plugins.conf "$dir/root/plugins.conf"
cat > "$dir/root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
ServerMode = SuperClassic
AuthServer = Srp, Legacy_Auth
UserManager = Srp
WireCrypt = Enabled
CONF
echo "security.db = $dir/security3.fdb" > "$dir/root/databases.conf"
cp /var/lib/firebird/3.0/system/security3.fdb "$dir/security3.fdb"
export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock"
echo "create or alter user SYSDBA password 'pinecrest' using plugin Srp; commit;" \
  | isql-fb -q -user SYSDBA "$dir/security3.fdb" >/dev/null
/usr/sbin/firebird >"$dir/server.log" 2>&1 &
echo $! > "$dir/server.pid"
# Ready when the port accepts connections.
for _ in $(seq 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then exit 0; fi
  sleep 0.1
done
echo "Firebird server did not start on port $port" >&2
cat "$dir/server.log" >&2 || true
exit 1
