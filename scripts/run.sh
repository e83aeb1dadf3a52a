#!/usr/bin/env bash
# Installs what is needed, builds, makes the demonstration database once (demo/virmena-demo.fdb)
# and starts the program on it.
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

# The program keeps the database location in the user's settings file (<profile>/virmena.ini,
# code page 1251). It is written here only while it names no database: a database the user
# chose in "Сервис / Путь доступа к базе" stays as it is.
PROFILE="${USERPROFILE:-${HOME:-}}"
INI="$PROFILE/virmena.ini"
current=""
if [ -f "$INI" ]; then
  current="$(awk -F= '
    /^[ \t]*\[/ { s = $0; gsub(/[][ \t\r]/, "", s); insec = (tolower(s) == "pathdb"); next }
    insec { k = $1; gsub(/[ \t]/, "", k); if (tolower(k) == "databasename") { v = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t\r]+$/, "", v); print v; exit } }
  ' "$INI")"
fi
if [ -z "$current" ]; then
  tmp="$(mktemp)"
  dbline="DatabaseName=$(printf '%s' "$DB" | iconv -f UTF-8 -t CP1251)"
  if [ -f "$INI" ] && grep -qi '^[[:space:]]*\[PATHDB\]' "$INI"; then
    # the section is there without a database: put the local server and the file into it
    awk -v line="$dbline" '
      /^[ \t]*\[/ { s = $0; gsub(/[][ \t\r]/, "", s); insec = (tolower(s) == "pathdb") }
      insec && /^[ \t]*(DatabaseName|CBServer|CBServerName|CBProtocol)[ \t]*=/ { next }
      { print }
      insec && /^[ \t]*\[/ { print "CBServer=0"; print "CBServerName="; print "CBProtocol=0"; print line }
    ' "$INI" > "$tmp"
  else
    { [ -f "$INI" ] && cat "$INI"; printf '[PATHDB]\nCBServer=0\nCBServerName=\nCBProtocol=0\n%s\n' "$dbline"; } > "$tmp"
  fi
  mv "$tmp" "$INI"
  echo "Файл настроек $INI указывает на демонстрационную базу."
else
  echo "Файл настроек $INI уже указывает на базу: $current"
fi

cat <<MSG
Демонстрационная база: $DB (вход: README, раздел "Logging in").
Открыть её в интерактивной консоли сервера: isql-fb -user SYSDBA -ch UTF8 "$DB"
Инструмент обслуживания базы: $ROOT/build/bin/virmena-db --help
MSG

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Нет графического дисплея (DISPLAY не задан). Запустите программу на рабочем столе:"
  echo "    $ROOT/build/bin/virmena"
  echo "или в виртуальном дисплее: xvfb-run -a $ROOT/build/bin/virmena"
  exit 1
fi
exec "$ROOT/build/bin/virmena"
