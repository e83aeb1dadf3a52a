#!/usr/bin/env bash
# Installs what is needed, builds, and makes the demonstration database once (demo/virmena-demo.fdb).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
./scripts/install-deps.sh
./scripts/build.sh

DB="$ROOT/demo/virmena-demo.fdb"
mkdir -p "$ROOT/demo"
if [ ! -f "$DB" ]; then
  "$ROOT/build/bin/virmena-db" demo "$DB"
else
  echo "Демонстрационная база уже есть: $DB"
fi

cat <<MSG

Демонстрационная база: $DB
Открыть её в интерактивной консоли сервера (встроенный движок, пароль не нужен; -ch UTF8 показывает русский текст):
    isql-fb -user SYSDBA -ch UTF8 "$DB"
например:
    SELECT DEP_ID, DEP_DEF FROM DEPARTMENT WHERE DEP_PARENT = 0;
Инструмент обслуживания базы: $ROOT/build/bin/virmena-db --help
MSG
