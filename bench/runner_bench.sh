#!/usr/bin/env bash
# Whole-process figures of the batch runner:
#  - start-up: `quilmark run` of a one-line script on the built-in sample project;
#  - --each over 1000 generated form files (forms per second);
#  - 5000 small forms named on one command line (together, --each, --out): the
#    runner's checks of its inputs and outputs grow with the number of files.
# Usage: bench/runner_bench.sh [QUILMARK_BINARY]
set -euo pipefail
bin="${1:-${QUILMARK:-build-bench/src/app/quilmark}}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Form1.Caption = "x"\r\n' > "$work/one.qmk"

now() { date +%s%N; }
best=""
for i in $(seq 1 20); do
  t0=$(now); "$bin" run "$work/one.qmk" >/dev/null; t1=$(now)
  d=$(( (t1 - t0) / 1000 ))
  if [ -z "$best" ] || [ "$d" -lt "$best" ]; then best=$d; fi
done
printf 'runner.startup_one_line_us\t%d\t(best of 20; goal under 10000)\n' "$best"

mkdir -p "$work/forms"
for i in $(seq 1 1000); do
  {
    printf 'VERSION 2.00\r\nBegin Form Form%d \r\n   Caption         =   "Form %d"\r\n   ClientHeight    =   3000\r\n   ClientWidth     =   4000\r\n' "$i" "$i"
    for j in 1 2 3 4 5; do
      printf '   Begin CommandButton Command%d \r\n      Caption         =   "B%d"\r\n      Height          =   375\r\n      Left            =   %d\r\n      TabIndex        =   %d\r\n      Top             =   240\r\n      Width           =   975\r\n   End\r\n' "$j" "$j" $((j * 1000)) "$j"
    done
    printf 'End\r\n'
  } > "$work/forms/F$i.frm"
done
printf 'Dim i As Variant\r\nFor i = 0 To Controls.Count - 1\r\nControls(i).Left = Controls(i).Left + 15\r\nNext\r\n' > "$work/move.qmk"
t0=$(now); "$bin" run --each "$work/move.qmk" "$work"/forms/*.frm >/dev/null; t1=$(now)
ms=$(( (t1 - t0) / 1000000 ))
[ "$ms" -gt 0 ] || ms=1
printf 'runner.each_1000_forms_ms\t%d\t(%d forms/s; goal over 500)\n' "$ms" $(( 1000 * 1000 / ms ))

# Many inputs: what the runner does for each file named (its identity, whether
# an output would replace it, one form name per file) must not grow with the
# square of their number.
mkdir -p "$work/many" "$work/many-out"
for i in $(seq 1 5000); do
  printf 'VERSION 2.00\r\nBegin Form M%d \r\n   Caption         =   "M%d"\r\nEnd\r\n' "$i" "$i" > "$work/many/M$i.frm"
done
printf 'Dim i As Variant\r\ni = 1\r\n' > "$work/none.qmk"
many() {
  local t0 t1
  t0=$(now); "$bin" run "$@" >/dev/null; t1=$(now)
  echo $(( (t1 - t0) / 1000000 ))
}
printf 'runner.together_5000_forms_ms\t%d\t(all in one run; grows linearly)\n' "$(many "$work/none.qmk" "$work"/many/*.frm)"
printf 'runner.each_5000_forms_ms\t%d\t(one run a form; grows linearly)\n' "$(many --each "$work/none.qmk" "$work"/many/*.frm)"
printf 'runner.out_5000_forms_ms\t%d\t(every form copied into a folder; grows linearly)\n' "$(many --out "$work/many-out" "$work/none.qmk" "$work"/many/*.frm)"

# Peak memory: a run keeps no event it does not need, so it stays flat however long it runs.
if [ -x /usr/bin/time ]; then
  cp "$work/forms/F1.frm" "$work/mem.frm"
  printf 'Dim i As Variant\r\nFor i = 1 To 1000000\r\nCommand1.Left = i\r\nNext\r\n' > "$work/million.qmk"
  printf 'Do While 1\r\nCommand1.Left = Command1.Left + 1\r\nLoop\r\n' > "$work/endless.qmk"
  rss() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }
  printf 'runner.peak_rss_1M_assignments_kb\t%s\t(goal under 20000)\n' "$(rss "$bin" run "$work/million.qmk" "$work/mem.frm")"
  printf 'runner.peak_rss_endless_loop_3s_kb\t%s\t(--timeout 3; goal under 20000)\n' \
    "$(rss "$bin" run --timeout 3 "$work/endless.qmk" "$work/mem.frm")"
fi
