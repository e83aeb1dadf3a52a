#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
#   scripts/test.sh              the suite, the fuzz smoke run and the package check (CI)
#   scripts/test.sh --sanitize   the suite built with AddressSanitizer and UBSan (scripts/sanitize.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--sanitize" ]; then
  ./scripts/install-deps.sh
  exec ./scripts/sanitize.sh
fi
./scripts/install-deps.sh
./scripts/build.sh
# The engine's lock files of this run alone: a test process of another run that died holding one
# of the engine's shared locks cannot stall this one.
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$(mktemp -d /tmp/virmena-fblock.XXXXXX)}"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600)
# every fuzz target a few seconds on its seed corpus (clang's libFuzzer, ASan, UBSan)
./scripts/fuzz.sh 5
# the Debian package made from this build, checked without installing it
./scripts/check-package.sh build
