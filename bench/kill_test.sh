#!/usr/bin/env bash
# A kill test of saving, run by hand (not part of the tests): a project of many
# copies of a real VB6 form with its side file is saved with --write, and the
# save is killed (SIGKILL) at a random moment, ROUNDS times. After each kill
# every form must open with its side file exactly as before (no new warning: a
# form never points into a side file that lacks what it refers to), and after
# the next run (the same --write, uncut) no temporary file may be left.
# Usage: bench/kill_test.sh [QUILMARK_BINARY] [ROUNDS] [FORMS]
set -euo pipefail
bin="${1:-build/src/app/quilmark}"
rounds="${2:-300}"
count="${3:-400}"
fixture="${QM_KILL_FIXTURE:-/work/shared/fixtures/forms/PNNL-Comp-Mass-Spec__Molecular-Weight-Calculator-VB6}"
[ -f "$fixture/frmCalculator.frm" ] || { echo "kill_test: no fixture at $fixture (QM_KILL_FIXTURE)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-kill.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seed"
for i in $(seq 1 "$count"); do
  LC_ALL=C sed -e "s/frmCalculator\.frx/C$i.frx/g; s/^Begin VB\.Form frmCalculator /Begin VB.Form C$i /; s/^Attribute VB_Name = \"frmCalculator\"/Attribute VB_Name = \"C$i\"/" \
    "$fixture/frmCalculator.frm" > "$work/seed/C$i.frm"
  cp "$fixture/frmCalculator.frx" "$work/seed/C$i.frx"
done
chmod -R u+w "$work/seed"
# Every form but the first gets the first one's icon (appended to its own side
# file, at a new offset its form line then points to) and a new caption.
printf 'Dim i As Variant\r\nFor i = 1 To Forms.Count - 1\r\n  Forms(i).Icon = Forms(0).Icon\r\n  Forms(i).Caption = "k" & i\r\nNext\r\n' > "$work/s.qmk"
printf 'Dim x As Variant\r\nx = 1\r\n' > "$work/noop.qmk"

forms() { ls "$work/p"/C*.frm; }
open_all() { "$bin" run "$work/noop.qmk" $(forms) 2>&1 >/dev/null | sed "s|$work/p/||g"; }

rm -rf "$work/p"; cp -r "$work/seed" "$work/p"
baseline=$(open_all)
t0=$(date +%s%N); "$bin" run --write "$work/s.qmk" $(forms) >/dev/null 2>&1; t1=$(date +%s%N)
full_us=$(( (t1 - t0) / 1000 ))
saved=$(open_all)
# The same run without the save: kills after this long fall in the save.
rm -rf "$work/p"; cp -r "$work/seed" "$work/p"
t0=$(date +%s%N); "$bin" run --check "$work/s.qmk" $(forms) >/dev/null 2>&1 || true; t1=$(date +%s%N)
check_us=$(( (t1 - t0) / 1000 ))
[ "$check_us" -lt "$full_us" ] || check_us=$(( full_us / 2 ))

torn=0; left=0; mid=0; cut=0
for r in $(seq 1 "$rounds"); do
  rm -rf "$work/p"; cp -r "$work/seed" "$work/p"
  # Half the kills fall in the save (the last part of the run), the others anywhere.
  span=$(( r % 2 == 0 ? full_us - check_us + full_us / 20 : full_us ))
  start=$(( r % 2 == 0 ? check_us : 0 ))
  delay_us=$(( start + (RANDOM * 32768 + RANDOM) % (span + 1) ))
  "$bin" run --write "$work/s.qmk" $(forms) >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v us="$delay_us" 'BEGIN { printf "%.6f", us / 1000000 }')"
  kill -KILL "$pid" 2>/dev/null && cut=$((cut + 1))
  wait "$pid" 2>/dev/null || true
  temps=$(find "$work/p" -name '.qmtmp-*' | wc -l)
  changed=$(grep -l 'Caption         =   "k' "$work/p"/C*.frm 2>/dev/null | wc -l || true)
  if [ "$temps" -gt 0 ] || { [ "$changed" -gt 0 ] && [ "$changed" -lt $((count - 1)) ]; }; then mid=$((mid + 1)); fi
  now=$(open_all)
  if [ "$now" != "$baseline" ] && [ "$now" != "$saved" ]; then
    # Some forms saved and others not: each must still open as cleanly as before.
    if printf '%s\n' "$now" | grep -qv -F -x -f <(printf '%s\n%s\n' "$baseline" "$saved"); then
      torn=$((torn + 1))
      echo "round $r (killed after ${delay_us} us): a form does not open as before:" >&2
      printf '%s\n' "$now" | grep -v -F -x -f <(printf '%s\n%s\n' "$baseline" "$saved") | head -5 >&2
    fi
  fi
  "$bin" run --write "$work/s.qmk" $(forms) >/dev/null 2>&1 || true
  n=$(find "$work/p" -name '.qmtmp-*' | wc -l)
  if [ "$n" -gt 0 ]; then left=$((left + 1)); echo "round $r: $n temporaries left after the next run" >&2; fi
done
printf 'kill.rounds\t%d\t(%d forms with side files; a run takes %d us, %d of them before the save; %d killed while running, %d of them midway through the save)\n' \
  "$rounds" "$count" "$full_us" "$check_us" "$cut" "$mid"
printf 'kill.torn_states\t%d\t(forms that no longer open as before; goal 0)\n' "$torn"
printf 'kill.temporaries_left\t%d\t(rounds with temporaries left after the next run; goal 0)\n' "$left"
[ "$torn" -eq 0 ] && [ "$left" -eq 0 ]
