#!/usr/bin/env bash
# Builds the fuzzers with clang (ASan, UBSan, libFuzzer) and runs each for
# SECONDS seconds (default 60), one after the other:
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   targets: numbers_fuzz forms_fuzz script_fuzz change_save_fuzz runner_fuzz editing_fuzz metafile_fuzz code_names_fuzz
# Seeds come from examples/, fuzz/seeds/script (the scripts of the tests), the
# project's own test data and the shared form fixtures;
# what a run learns stays in build-fuzz/corpus/<target> for the next run.
# A failing input (crash, leak, timeout, out of memory, failed check) is kept as
# build-fuzz/<target>-crash-* (or -leak-, -timeout-, -oom-) and the script exits 1.
# Reproduce one with: build-fuzz/fuzz/<target> <file> (the script prints it in
# base64 too, so that a failure seen only in a log can be rebuilt with
# `base64 -d`); those of earlier runs are
# moved to build-fuzz/found/ when the target runs again. For the fuzzers of
# fuzz/fuzz_support.h: QM_FUZZ_VERBOSE=1 prints what an input does (the changes,
# the command line), QM_FUZZ_KEEP=1 keeps their folder under $TMPDIR, and
# QM_FUZZ_TALLY=DIR counts failed checks instead of stopping at the first.
# Each run draws its own random seed; FUZZ_SEED=N fixes it (CI=true fixes it
# to 1), so that a run, and what it finds, can be repeated.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
if ! command -v clang++ >/dev/null || ! have_pkg libclang-rt-14-dev; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  echo "fuzz: installing clang and libclang-rt-14-dev" >&2
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi
secs="${1:-60}"; shift || true
dir=build-fuzz
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DQM_BUILD_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -D_GLIBCXX_ASSERTIONS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
fi
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(numbers_fuzz forms_fuzz script_fuzz change_save_fuzz runner_fuzz editing_fuzz metafile_fuzz code_names_fuzz)
jobs="${JOBS:-$(nproc)}"; [ "$jobs" -gt 4 ] && jobs=4
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"

# The form fuzzer's first byte chooses what the rest is (odd: the form file,
# even: the .frx of a small form), so the fixtures get that byte in front.
seed_forms() {
  local out="$dir/seeds/forms_fuzz" f n=0
  rm -rf "$out"; mkdir -p "$out"
  while IFS= read -r -d '' f; do
    n=$((n + 1))
    case "${f,,}" in
      *.frm) { printf '\001'; cat "$f"; } >"$out/frm-$n" ;;
      *.frx) { printf '\000'; cat "$f"; } >"$out/frx-$n" ;;
    esac
  done < <(find tests/data ../shared/fixtures/forms -type f \( -iname '*.frm' -o -iname '*.frx' \) -print0 2>/dev/null | sort -z || true)
  echo "$out"
}

# COUNT bytes that start a change stream, the same for the same STREAM number.
change_bytes() {
  local count=$1 i r
  RANDOM=$2
  for ((i = 0; i < count; i++)); do
    r=$((RANDOM % 256)) # drawn here: a subshell draws from a seed of its own
    printf "\\$(printf '%03o' "$r")"
  done
}

# The change-then-save fuzzer reads FORM #QM-FRX# SIDE FILE #QM-OPS# CHANGES; each
# form of the fixtures and the tests becomes a seed with the side file it names
# (found beside it, ignoring case) and a few change streams.
seed_change_save() {
  local out="$dir/seeds/change_save_fuzz" f n=0 frx name k
  rm -rf "$out"; mkdir -p "$out"
  while IFS= read -r -d '' f; do
    n=$((n + 1))
    name=$(grep -aoiE '[A-Za-z0-9_ .-]+\.frx' "$f" | head -1 | sed -E 's/^ +//' || true)
    frx=""
    [ -n "$name" ] && frx=$(find "$(dirname "$f")" -maxdepth 1 -iname "$name" -type f | head -1)
    for k in 1 2 3; do
      {
        cat "$f"
        if [ -n "$frx" ]; then printf '#QM-FRX#'; cat "$frx"; fi
        printf '#QM-OPS#'
        change_bytes $((24 * k)) $((n * 3 + k))
      } >"$out/cs-$n-$k"
    done
  done < <(find tests/data tests/scripts/forms ../shared/fixtures/forms -type f -iname '*.frm' -print0 2>/dev/null | sort -z || true)
  cp fuzz/seeds/change_save/* "$out/" 2>/dev/null || true
  echo "$out"
}

seed=()
if [ -n "${FUZZ_SEED:-}" ]; then
  seed=(-seed="$FUZZ_SEED")
elif [ "${CI:-}" = true ]; then
  seed=(-seed=1)
fi

status=0
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"; mkdir -p "$corpus"
  seeds=(); opts=()
  case "$t" in
    script_fuzz) seeds=(examples fuzz/seeds/script); opts=(-dict=fuzz/script.dict) ;;
    forms_fuzz) seeds=("$(seed_forms)"); opts=(-max_len=65536 -dict=fuzz/forms.dict) ;;
    change_save_fuzz) seeds=("$(seed_change_save)"); opts=(-max_len=131072 -dict=fuzz/change_save.dict) ;;
    runner_fuzz) seeds=(fuzz/seeds/runner); opts=(-max_len=64) ;;
  esac
  seed_dirs=()
  for s in "${seeds[@]}"; do [ -d "$s" ] && seed_dirs+=("$s"); done
  # Inputs an earlier run found are kept aside, so that only this run's count.
  for old in "$dir/$t-"crash-* "$dir/$t-"leak-* "$dir/$t-"timeout-* "$dir/$t-"oom-*; do
    [ -e "$old" ] && mkdir -p "$dir/found" && mv "$old" "$dir/found/"
  done
  echo "fuzz: $t for ${secs}s"
  log="$dir/$t.log"
  "$dir/fuzz/$t" -max_total_time="$secs" "${seed[@]}" -print_final_stats=1 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$dir/$t-" "${opts[@]}" "$corpus" "${seed_dirs[@]}" >"$log" 2>&1 || true
  grep -E "^(==[0-9]+==|SUMMARY|artifact_prefix|Test unit written)|ERROR|runtime error|check failed|deadly signal" "$log" | head -20 || true
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "fuzz: $t ran ${execs:-?} executions"
  # (ls of the four patterns fails when any one matches nothing, so each is tried alone.)
  found=()
  for kind in crash leak timeout oom; do
    while IFS= read -r f; do found+=("$f"); done < <(compgen -G "$dir/$t-$kind-*" || true)
  done
  if [ "${#found[@]}" -gt 0 ]; then
    echo "fuzz: $t found a failing input (log: $log):"; printf '  %s\n' "${found[@]}"
    for f in "${found[@]}"; do
      if [ "$(stat -c %s "$f")" -le 65536 ]; then
        echo "fuzz: $f in base64:"; base64 "$f"; echo "fuzz: end of $f"
      fi
    done
    status=1
  elif [ -z "$execs" ]; then
    echo "fuzz: $t did not finish its run (log: $log)"; tail -5 "$log"; status=1
  fi
done
exit "$status"
