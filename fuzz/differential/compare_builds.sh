#!/usr/bin/env bash
# Differential check of two builds of the interpreter: random scripts run
# through an OLD and a NEW quilmark binary must show exactly the same events
# (message boxes, errors with their lines and caret, property changes, input
# boxes) and end with the same exit status.  It is the safety net for
# rewrites that must not change behaviour, such as speeding up the
# tokenizer, the expression evaluator, variables and loops.
#
#   fuzz/differential/compare_builds.sh OLD_QUILMARK NEW_QUILMARK [COUNT] [SEED]
#
#   COUNT  how many scripts (default 1000)     SEED  any text (default 1)
#
# Typical use: build the committed version and your working tree side by side,
#   mkdir -p /tmp/old-src && git archive HEAD | tar -x -C /tmp/old-src
#   cmake -S /tmp/old-src -B /tmp/old-build -G Ninja -DCMAKE_BUILD_TYPE=Release
#   ninja -C /tmp/old-build -j4 quilmark
#   fuzz/differential/compare_builds.sh /tmp/old-build/src/app/quilmark build/src/app/quilmark 3000
#
# Each script runs as  quilmark run --trace - --timeout 5 --input 42 --input abc SCRIPT
# on the built-in sample project.  For every script whose output or exit
# status differs, the script's path and the start of the difference are
# printed; the scripts are kept with both outputs in the folder named at the
# end.  Exit status: 0 no differences, 1 differences, 2 the check could not run.
# A summary of how the OLD runs ended (errors, message boxes) follows, to see
# that the scripts reach far.  Script N of a seed can be written again with
#   fuzz/differential/gen_scripts.py --seed SEED --index N --out -
#
# Environment: JOBS parallel runs (default 4), DIFF_WORK folder to work in
# (default: a new one under /tmp), KEEP=1 keeps every script and output,
# OLD_ENV and NEW_ENV settings (NAME=VALUE, space-separated) that each side
# runs with.  One binary may so be compared with itself: a run remembers what
# it reads of its text unless QM_PLAIN_READING=1 is set, so
#   OLD_ENV=QM_PLAIN_READING=1 fuzz/differential/compare_builds.sh Q Q 20000
# checks remembered reading against the plain reading of the text.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ $# -lt 2 ] || [ $# -gt 4 ]; then
  sed -n '2,/^set -u/p' "${BASH_SOURCE[0]}" | sed -e '/^set -u/d' -e 's/^# \{0,1\}//'
  exit 2
fi
old=$1
new=$2
count=${3:-1000}
seed=${4:-1}
jobs=${JOBS:-4}

for bin in "$old" "$new"; do
  if [ ! -x "$bin" ]; then
    echo "compare_builds: $bin is not an executable" >&2
    exit 2
  fi
  if ! "$bin" --version > /dev/null 2>&1; then
    echo "compare_builds: $bin --version fails; is it a quilmark binary?" >&2
    exit 2
  fi
done
case $count in '' | *[!0-9]*) echo "compare_builds: COUNT must be a number" >&2; exit 2 ;; esac
old=$(cd "$(dirname "$old")" && pwd)/$(basename "$old")
new=$(cd "$(dirname "$new")" && pwd)/$(basename "$new")

work=${DIFF_WORK:-}
if [ -z "$work" ]; then
  work=$(mktemp -d /tmp/quilmark-diff.XXXXXX) || exit 2
else
  mkdir -p "$work" || exit 2
fi
rm -rf "$work/scripts" "$work/old" "$work/new" "$work/differing"
mkdir -p "$work/scripts" "$work/old" "$work/new"

echo "generating $count scripts (seed $seed) in $work/scripts"
if ! python3 "$here/gen_scripts.py" --seed "$seed" --count "$count" --out "$work/scripts"; then
  echo "compare_builds: the generator failed" >&2
  exit 2
fi

# One script through both binaries.  The outer timeout catches a binary that
# no longer honours --timeout (a hang where the stop is never polled).
run_one() {
  local name=$1 side bin settings
  for side in old new; do
    if [ $side = old ]; then bin=$OLD_BIN settings=$OLD_SETTINGS; else bin=$NEW_BIN settings=$NEW_SETTINGS; fi
    # shellcheck disable=SC2086  # the settings are words of their own
    env $settings timeout -k 5 60 "$bin" run --trace - --timeout 5 --input 42 --input abc "$WORK/scripts/$name.qmk" \
      > "$WORK/$side/$name.out" 2> "$WORK/$side/$name.err"
    echo $? > "$WORK/$side/$name.rc"
  done
}
export -f run_one
export OLD_BIN=$old NEW_BIN=$new WORK=$work OLD_SETTINGS=${OLD_ENV:-} NEW_SETTINGS=${NEW_ENV:-}

echo "running them through"
echo "  OLD $old ${OLD_ENV:-}"
echo "  NEW $new ${NEW_ENV:-}"
ls "$work/scripts" | sed 's/\.qmk$//' | xargs -P "$jobs" -n 1 bash -c 'run_one "$1"' _

differing=0
crashed=0
mkdir -p "$work/differing"
for script in "$work"/scripts/*.qmk; do
  name=$(basename "$script" .qmk)
  rc_old=$(cat "$work/old/$name.rc")
  rc_new=$(cat "$work/new/$name.rc")
  if [ "$rc_old" = "$rc_new" ] && cmp -s "$work/old/$name.out" "$work/new/$name.out"; then
    # The same outcome, but a crash or a hang in both is worth a look too.
    if [ "$rc_old" -ge 124 ]; then
      crashed=$((crashed + 1))
      echo "WARNING: $name ends with status $rc_old in both builds (crash or hang)"
      cp "$script" "$work/differing/$name.qmk"
    fi
    continue
  fi
  differing=$((differing + 1))
  kept=$work/differing/$name.qmk
  cp "$script" "$kept"
  cp "$work/old/$name.out" "$work/differing/$name.old.out"
  cp "$work/new/$name.out" "$work/differing/$name.new.out"
  {
    echo "exit status: old $rc_old, new $rc_new"
    diff -u --label old --label new "$work/old/$name.out" "$work/new/$name.out"
  } > "$work/differing/$name.diff"
  echo "DIFFERS: $kept  (script ${name#s} of seed $seed)"
  sed -n '1p;4,15p' "$work/differing/$name.diff" | cut -c1-200 | sed 's/^/    /'
done

echo
python3 "$here/trace_summary.py" "$work/old" --top 15
echo

if [ "${KEEP:-0}" != 1 ]; then
  rm -rf "$work/scripts" "$work/old" "$work/new"
fi
if [ $differing -eq 0 ]; then
  echo "no differences in $count scripts"
  if [ $crashed -eq 0 ] && [ "${KEEP:-0}" != 1 ]; then
    rmdir "$work/differing" 2> /dev/null
    [ -z "${DIFF_WORK:-}" ] && rmdir "$work" 2> /dev/null
  else
    echo "kept in $work"
  fi
  exit 0
fi
echo "$differing of $count scripts differ; they are kept with both outputs in $work/differing"
exit 1
