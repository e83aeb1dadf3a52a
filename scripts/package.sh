#!/usr/bin/env bash
# Builds the Debian package build/virmena_<version>_<arch>.deb (installs what is needed and
# builds first). Install it with: sudo apt-get install ./build/virmena_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
cd build
rm -f virmena_*.deb
cpack -G DEB >/dev/null
ls -1 "$(pwd)"/virmena_*.deb
