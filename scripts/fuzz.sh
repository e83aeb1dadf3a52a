#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# (into build-fuzz/) and runs each on its seed corpus in fuzz/corpus/<target>.
#   scripts/fuzz.sh             smoke run: 5 seconds per target (scripts/test.sh runs this)
#   scripts/fuzz.sh SECONDS     each target for SECONDS
# New inputs the fuzzer finds go to build-fuzz/corpus/<target>; a crash leaves its input in
# build-fuzz/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
targets=(script_splitter settings_reader template_loader r1c1_converter base64_decoder table_file_reader)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVIRMENA_FUZZ=ON >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"
failed=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/$t.log"
  set +e
  (cd build-fuzz && QT_QPA_PLATFORM=offscreen "fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "corpus/$t" "../fuzz/corpus/$t") >"$log" 2>&1
  rc=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  if [ $rc -ne 0 ]; then
    echo "fuzz $t: FAILED after $runs runs (see $log)"
    grep -E "ERROR|SUMMARY|runtime error" "$log" | head -5
    failed=1
  else
    echo "fuzz $t: $runs runs in ${seconds} s, no finding"
  fi
done
exit $failed
