#!/usr/bin/env bash
# Whole-process figures of references on projects of every size, for one or two
# builds side by side (the second column is left out when only one is given):
#  - a Controls(i) set loop on one form of 100 ... 20,000 controls;
#  - the cost per reference, as a fixed number of Controls(i) references on
#    forms of 100 ... 20,000 controls, less the load of the same form;
#  - a Forms(i) Caption loop over 100 ... 5,000 forms;
#  - loading 100 ... 10,000 forms (a project file that lists them);
#  - examples/renumber_tabindex.qmk on a 693-control VB6 form;
#  - the peak memory of a run of 10,000 and of 1,000,000 assignments.
# Every figure is the best of three runs; the base build's slow sizes (marked
# "slow" below) run once.
# Usage: bench/references_scale.sh NEW_QUILMARK [BASE_QUILMARK]
#   BASE_QUILMARK: the build to compare against (minutes on the big sizes).
#   QM_BENCH_QUICK=1 leaves the base build's slow sizes out.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
new="${1:?usage: references_scale.sh NEW_QUILMARK [BASE_QUILMARK]}"
base="${2:-}"
quick="${QM_BENCH_QUICK:-0}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

# Seconds (3 decimals) of the best of $runs runs of: quilmark run ARGS...; "-" when
# the run fails or takes longer than the limit.
runs=3
limit=600
best_of() {
  local bin="$1"; shift
  local best="" i t0 t1 d
  for i in $(seq 1 "${RUNS:-$runs}"); do
    t0=$(now)
    if ! timeout "$limit" "$bin" run "$@" >/dev/null 2>"$work/err"; then
      echo "-"; return
    fi
    t1=$(now)
    d=$(( (t1 - t0) / 1000 ))
    if [ -z "$best" ] || [ "$d" -lt "$best" ]; then best=$d; fi
  done
  echo "$best"
}
secs() { if [ "$1" = "-" ]; then echo "-"; else awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; fi; }

# One form of $2 CommandButtons, into file $1.
big_form() {
  awk -v n="$2" 'BEGIN {
    printf "VERSION 2.00\r\nBegin Form Form1\r\n   Caption         =   \"Big\"\r\n   ClientHeight    =   6000\r\n   ClientWidth     =   9000\r\n"
    for (i = 0; i < n; i++)
      printf "   Begin CommandButton Command%d\r\n      Caption         =   \"C%d\"\r\n      Height          =   255\r\n      Left            =   %d\r\n      TabIndex        =   %d\r\n      Top             =   %d\r\n      Width           =   495\r\n   End\r\n", i, i, (i % 15) * 600, i % 32000, int(i / 15) * 300
    printf "End\r\n"
  }' > "$1"
}

# $2 forms of three controls each in folder $1, and the project $1/all.mak listing them.
many_forms() {
  mkdir -p "$1"
  awk -v n="$2" -v dir="$1" 'BEGIN {
    for (i = 1; i <= n; i++) {
      f = dir "/F" i ".frm"
      printf "VERSION 2.00\r\nBegin Form Form%d\r\n   Caption         =   \"Form %d\"\r\n   ClientHeight    =   3000\r\n   ClientWidth     =   4000\r\n", i, i > f
      for (j = 1; j <= 3; j++)
        printf "   Begin CommandButton Command%d\r\n      Caption         =   \"B%d\"\r\n      Height          =   375\r\n      Left            =   %d\r\n      TabIndex        =   %d\r\n      Top             =   240\r\n      Width           =   975\r\n   End\r\n", j, j, j * 1000, j > f
      printf "End\r\n" > f
      close(f)
      printf "F%d.frm\r\n", i > (dir "/all.mak")
    }
  }'
}

printf 'Dim i As Variant\r\nFor i = 0 To Controls.Count - 1\r\n  Forms(0).Controls(i).Left = 100\r\nNext\r\n' > "$work/controls_loop.qmk"
printf 'Dim i As Variant\r\nFor i = 0 To Forms.Count - 1\r\n  Forms(i).Caption = "x"\r\nNext\r\n' > "$work/forms_loop.qmk"
printf "' nothing\r\n" > "$work/nothing.qmk"

header() {
  if [ -n "$base" ]; then printf '%-44s %12s %12s\n' "$1" "before" "after"
  else printf '%-44s %12s\n' "$1" "seconds"; fi
}
# The microseconds of a run less those of loading its forms alone ("-" when
# either failed): what the script itself took.
less_load() {
  local bin="$1" script="$2" project="$3" a b
  a=$(best_of "$bin" "$script" "$project")
  b=$(best_of "$bin" "$work/nothing.qmk" "$project")
  if [ "$a" = "-" ] || [ "$b" = "-" ]; then echo "-"; else echo $(( a - b )); fi
}
# A row: label, "slow" or not, "whole" or "script" (less the load), then the
# run's arguments (the script and the project when less the load). The base
# build runs its slow sizes once, or not at all in the quick mode.
row() {
  local label="$1" slow="$2" what="$3"; shift 3
  local a b
  measure() {
    if [ "$what" = script ]; then less_load "$1" "$2" "$3"; else local bin="$1"; shift; best_of "$bin" "$@"; fi
  }
  a=$(secs "$(measure "$new" "$@")")
  if [ -n "$base" ]; then
    if [ "$slow" = slow ] && [ "$quick" = 1 ]; then b="(skipped)"
    elif [ "$slow" = slow ]; then b=$(secs "$(RUNS=1 measure "$base" "$@")")
    else b=$(secs "$(measure "$base" "$@")"); fi
    printf '%-44s %12s %12s\n' "$label" "$b" "$a"
  else
    printf '%-44s %12s\n' "$label" "$a"
  fi
}

header "Controls(i) set loop (whole process)"
for n in 100 1000 5000 20000; do
  big_form "$work/c$n.frm" "$n"
  slow=fast; [ "$n" -ge 5000 ] && slow=slow
  row "  $n controls" "$slow" whole "$work/controls_loop.qmk" "$work/c$n.frm"
done

# Cost per reference: 200,000 Controls(i) references at every size, less the load.
refs=200000
per_ref() {
  local bin="$1" n="$2" passes loop load
  passes=$(( refs / n ))
  printf 'Dim p, i As Variant\r\nFor p = 1 To %d\r\nFor i = 0 To %d\r\n  Forms(0).Controls(i).Left = 100\r\nNext\r\nNext\r\n' \
    "$passes" $(( n - 1 )) > "$work/per_ref_$n.qmk"
  loop=$(best_of "$bin" "$work/per_ref_$n.qmk" "$work/c$n.frm")
  load=$(best_of "$bin" "$work/nothing.qmk" "$work/c$n.frm")
  if [ "$loop" = "-" ] || [ "$load" = "-" ]; then echo "-"; return; fi
  awk -v a="$loop" -v b="$load" -v r=$(( passes * n )) 'BEGIN { printf "%.0f", (a - b) * 1000 / r }'
}
echo
if [ -n "$base" ]; then printf '%-44s %12s %12s\n' "ns per Controls(i) reference" "before" "after"
else printf '%-44s %12s\n' "ns per Controls(i) reference" "ns"; fi
first=""; last=""
for n in 100 1000 5000 20000; do
  a=$(per_ref "$new" "$n")
  [ -z "$first" ] && first=$a
  last=$a
  if [ -n "$base" ]; then
    if [ "$n" -ge 5000 ]; then b="(skipped)"; else b=$(per_ref "$base" "$n"); fi
    printf '%-44s %12s %12s\n' "  $n controls" "$b" "$a"
  else
    printf '%-44s %12s\n' "  $n controls" "$a"
  fi
done
awk -v a="$first" -v b="$last" 'BEGIN { if (a > 0) printf "  ratio 20,000 / 100: %.2f (goal under 2)\n", b / a }'

echo
header "Forms(i) Caption loop (whole process)"
for n in 100 1000 5000; do
  many_forms "$work/forms$n" "$n"
  slow=fast; [ "$n" -ge 5000 ] && slow=slow
  row "  $n forms" "$slow" whole "$work/forms_loop.qmk" "$work/forms$n/all.mak"
done
header "Forms(i) Caption loop (the run less the load)"
for n in 100 1000 5000; do
  slow=fast; [ "$n" -ge 5000 ] && slow=slow
  row "  $n forms" "$slow" script "$work/forms_loop.qmk" "$work/forms$n/all.mak"
done
echo "  (goal: 5000 forms under 0.1 s)"

echo
header "load only, forms (whole process)"
for n in 100 1000 5000 10000; do
  [ -d "$work/forms$n" ] || many_forms "$work/forms$n" "$n"
  row "  $n forms" fast whole "$work/nothing.qmk" "$work/forms$n/all.mak"
done
echo "  (goal: 10000 forms under 1 s)"

echo
header "renumber_tabindex, 693-control VB6 form"
"$here/vb6_form.sh" "$work/Big6.frm"
row "  examples/renumber_tabindex.qmk" slow whole "$here/../examples/renumber_tabindex.qmk" "$work/Big6.frm"
echo "  (goal: under 1 s)"

echo
echo "peak memory of a run (kB, /usr/bin/time -v)"
# Variable assignments, and property sets (each an event the run streams out).
peak() {
  local bin="$1" count="$2" what="$3"
  printf 'Dim i, x As Variant\r\nFor i = 1 To %d\r\n  %s\r\nNext\r\n' "$count" "$what" > "$work/peak.qmk"
  /usr/bin/time -v "$bin" run "$work/peak.qmk" "$work/c100.frm" 2>&1 >/dev/null |
    awk '/Maximum resident set size/ { print $NF }'
}
for count in 10000 1000000; do
  printf '  %-42s %12s\n' "$count assignments" "$(peak "$new" "$count" 'x = i')"
done
for count in 10000 1000000; do
  printf '  %-42s %12s\n' "$count property sets" "$(peak "$new" "$count" 'Form1.Caption = i')"
done
