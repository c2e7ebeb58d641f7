#!/usr/bin/env bash
# Builds the fuzzers with clang (ASan, UBSan, libFuzzer) and runs each for
# SECONDS seconds (default 60): scripts/fuzz.sh [SECONDS] [TARGET...]
# Seeds come from examples/, the project's own test data and the shared fixtures.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
command -v clang++ >/dev/null || { SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo; $SUDO apt-get install -y -qq clang libclang-rt-14-dev >/dev/null; }
secs="${1:-60}"; shift || true
dir=build-fuzz
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DQM_BUILD_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -D_GLIBCXX_ASSERTIONS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
fi
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(numbers_fuzz forms_fuzz script_fuzz)
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"; mkdir -p "$corpus"
  seeds=()
  case "$t" in
    script_fuzz) seeds=(examples tests/data/scripts) ;;
    forms_fuzz) seeds=(tests/data/designer ../shared/fixtures/forms) ;;
  esac
  seed_dirs=()
  for s in "${seeds[@]}"; do [ -d "$s" ] && seed_dirs+=("$s"); done
  echo "fuzz: $t for ${secs}s"
  "$dir/fuzz/$t" -max_total_time="$secs" -print_final_stats=1 -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$dir/$t-" "$corpus" "${seed_dirs[@]}" 2>&1 | grep -E "^(stat::number_of_executed_units|==|SUMMARY|Done)|ERROR|crash" || true
  if ls "$dir/$t-"crash-* "$dir/$t-"leak-* "$dir/$t-"timeout-* >/dev/null 2>&1; then
    echo "fuzz: $t found a failing input:"; ls "$dir/$t-"*; exit 1
  fi
done
