#!/usr/bin/env bash
# Runs every benchmark of bench/ and prints one table: the micro-benchmarks
# (Google Benchmark), the batch runner's start-up and --each rate, and the
# side-by-side loop workloads against other interpreters. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export BUILD_DIR=build-bench
scripts/build.sh -DQM_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
printf '%-60s %s\n' "benchmark" "result"
for b in "$BUILD_DIR"/bench/*_bench; do
  [ -x "$b" ] || continue
  "$b" --benchmark_color=false 2>/dev/null |
    awk '$1 ~ /^BM_/ { extra = ""; for (i = 7; i <= NF; i++) extra = extra " " $i; printf "%-60s %s %s cpu/iter%s\n", $1, $4, $5, extra }'
done
QUILMARK="$BUILD_DIR/src/app/quilmark" bench/runner_bench.sh "$BUILD_DIR/src/app/quilmark" | awk -F'\t' '{ printf "%-60s %s %s\n", $1, $2, $3 }'
bench/save_bench.sh "$BUILD_DIR/src/app/quilmark" | awk -F'\t' '{ printf "%-60s %s %s\n", $1, $2, $3 }'
if [ -x bench/peers/compare.sh ]; then
  QUILMARK="$PWD/$BUILD_DIR/src/app/quilmark" bench/peers/compare.sh
fi
