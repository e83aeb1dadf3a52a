#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (Debian 12, as root or with sudo).
set -euo pipefail
PKGS=(
  cmake ninja-build g++ pkg-config ccache lld
  qt6-base-dev libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libsodium-dev libzip-dev libdeflate-dev
  googletest libgtest-dev libgmock-dev
  fonts-dejavu-core fonts-liberation2 qt6-translations-l10n
  xvfb xauth poppler-utils
  clang
  dpkg-dev file lintian
  python3 python3-openpyxl
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# the server package must not start a daemon of its own: tests start and stop theirs
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
echo "firebird3.0-server shared/firebird/enabled boolean false" | $SUDO debconf-set-selections 2>/dev/null || true
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
