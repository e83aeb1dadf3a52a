#!/usr/bin/env bash
# Writes the kept report rows (tests/reports/expected/*.csv) again from the current code, after a
# deliberate change of a report's figures. Review the diff before committing it.
#   scripts/regenerate-report-rows.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target reports_tests
VIRMENA_REGENERATE_REPORT_ROWS=1 QT_QPA_PLATFORM=offscreen "$build/bin/reports_tests" --gtest_filter='ReportRows.*'
git status --short tests/reports/expected
