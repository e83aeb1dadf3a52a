#!/bin/bash
# Twenty workstations on a real server: starts a private Firebird server on 127.0.0.1 (a copy of
# the engine's root with its own firebird.conf, port and security database; the machine's own
# configuration is not touched), makes the large demonstration organisation on it and runs
# workstations_bench. Needs root (the server runs as the user firebird).
#   bench/workstations_bench.sh BUILD_DIR [CLERKS=20] [SECONDS=120] [WORK_DIR=/tmp/workstations-bench]
set -euo pipefail
build=${1:?build folder}
clerks=${2:-20}
seconds=${3:-120}
work=${4:-/tmp/workstations-bench}
port=${WORKSTATIONS_PORT:-3390}
password=${VIRMENA_PASSWORD:-bench$$}

engine=/usr/lib/x86_64-linux-gnu/firebird/3.0
rm -rf "$work"
mkdir -p "$work/root" "$work/lock" "$work/data" "$work/isql-lock"
for e in "$engine"/*; do
  name=$(basename "$e")
  [[ $name == include || $name == *.conf ]] && continue
  cp -rL "$e" "$work/root/$name"
done
cp -L /etc/firebird/3.0/fbintl.conf "$work/root/intl/fbintl.conf"
cp -L /etc/firebird/3.0/plugins.conf "$work/root/plugins.conf"
cp /var/lib/firebird/3.0/system/security3.fdb "$work/root/security3.fdb"
printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %s/security3.fdb\nUdfAccess = None\n' \
  "$port" "$work/root" > "$work/root/firebird.conf"
printf 'security.db = %s/security3.fdb\n{\n\tRemoteAccess = false\n}\n' "$work/root" > "$work/root/databases.conf"
echo "create or alter user SYSDBA password '$password' using plugin Srp; commit; quit;" |
  FIREBIRD="$work/root" FIREBIRD_LOCK="$work/isql-lock" isql-fb -user SYSDBA -q "$work/root/security3.fdb"
chown -R firebird:firebird "$work"

FIREBIRD="$work/root" FIREBIRD_LOCK="$work/lock" setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break; sleep 0.1; done

db="127.0.0.1/$port:$work/data/large.fdb"
export VIRMENA_PASSWORD=$password
"$build/bin/virmena-db" demo "$db" --size large
org=$(echo "SELECT MIN(DEP_ID_INTERNAL) FROM CORPORATE;" |
  isql-fb -user SYSDBA -password "$password" -q "$db" | awk 'NF && $1 ~ /^[0-9]+$/ {print $1; exit}')
"$build/bin/workstations_bench" "$db" "$org" "$clerks" "$seconds"
