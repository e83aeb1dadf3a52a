#!/usr/bin/env bash
# Builds the Debian package from the built tree (build/) and checks it: the files it holds
# against what must be there, its dependencies, lintian (no errors), and the programs unpacked
# into a scratch folder (not installed): --version, --help, and a report made from the
# templates of the installed data folder.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
cd "$BUILD"
rm -f virmena_*.deb
cpack -G DEB >/dev/null
VERSION="$(sed -n 's/^project(Virmena VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
DEB="virmena_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$DEB" ] || { echo "check-package: $DEB was not made" >&2; ls virmena_*.deb >&2 || true; exit 1; }
echo "check-package: $DEB ($(du -k "$DEB" | cut -f1) KB)"

SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT

# What must be there: the fixed files, and every template of Report/ (and the user guide)
# under the installed data folder.
{
  sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$ROOT/packaging/contents.txt"
  (cd "$ROOT/Report" && find . -type f | sed 's|^\./|/usr/share/virmena/Report/|')
  if [ -d "$ROOT/help" ]; then (cd "$ROOT/help" && find . -type f | sed 's|^\./|/usr/share/virmena/help/|'); fi
} | sort > "$SCRATCH/expected.txt"
dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | sort > "$SCRATCH/contents.txt"
if ! diff -u "$SCRATCH/expected.txt" "$SCRATCH/contents.txt"; then
  echo "check-package: the package's files differ from what must be there (- missing, + unexpected)" >&2
  exit 1
fi

# Dependencies: found by dpkg-shlibdeps, plus those it cannot see.
DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
echo "check-package: Depends: $DEPENDS"
for p in libqt6widgets6 libfbclient2 libdeflate0 libsodium firebird3.0-server-core qt6-qpa-plugins fonts-dejavu-core fonts-liberation2 qt6-translations-l10n; do
  case "$DEPENDS" in *"$p"*) ;; *) echo "check-package: Depends lacks $p" >&2; exit 1 ;; esac
done

# lintian: errors fail the check, warnings are listed.
lintian --fail-on error --tag-display-limit 0 "$DEB" | tee "$SCRATCH/lintian.txt"
echo "check-package: lintian: $(grep -c '^E:' "$SCRATCH/lintian.txt" || true) errors, $(grep -c '^W:' "$SCRATCH/lintian.txt" || true) warnings"

# The programs as installed, unpacked into the scratch folder.
dpkg-deb -x "$DEB" "$SCRATCH/root"
BIN="$SCRATCH/root/usr/bin"
[ "$("$BIN/virmena" --version)" = "virmena $VERSION" ] || { echo "check-package: virmena --version is wrong" >&2; exit 1; }
"$BIN/virmena-db" --help | grep -q "virmena-db" || { echo "check-package: virmena-db --help says nothing" >&2; exit 1; }
# templates found in <prefix>/share/virmena/Report, as after installation
export HOME="$SCRATCH/home"
unset XDG_CACHE_HOME
mkdir -p "$HOME"
ORG="$("$BIN/virmena-db" create "$SCRATCH/check.fdb" --org "Проверка пакета" | sed -n 's/.*DEP_ID_INTERNAL = \([0-9]*\).*/\1/p')"
"$BIN/virmena-db" report department "$SCRATCH/check.fdb" --org "$ORG" --pdf "$SCRATCH/department.pdf" >/dev/null
[ -s "$SCRATCH/department.pdf" ] || { echo "check-package: the unpacked tool made no report" >&2; exit 1; }
# the private engine root of the shared mode, made by the unpacked programs from the engine the
# package depends on (the database above could not have code page WIN1251 without its module)
ENGINE_ROOT="$HOME/.cache/virmena/firebird3"
grep -qx 'ServerMode = SuperClassic' "$ENGINE_ROOT/firebird.conf" && [ -f "$ENGINE_ROOT/intl/libfbintl.so" ] \
  || { echo "check-package: the unpacked programs made no private engine root in $ENGINE_ROOT" >&2; exit 1; }
echo "check-package: $DEB is sound"
