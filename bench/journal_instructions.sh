#!/usr/bin/env bash
# Instructions per pass of a recorded property set, counted by callgrind (the
# same count on every run of the same binary), beside the same loop that only
# reads the property: the difference is what the set and its journal record
# cost. Each loop runs with $SHORT and $LONG passes (few enough that the
# journal never fills); (long - short) / (LONG - SHORT) is one pass.
#
#   bench/journal_instructions.sh [QUILMARK]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
bin="${1:-$root/build/src/app/quilmark}"
SHORT="${SHORT:-500}"
LONG="${LONG:-1500}"
command -v valgrind >/dev/null 2>&1 || { echo "journal_instructions.sh: valgrind is needed" >&2; exit 2; }
[ -x "$bin" ] || { echo "journal_instructions.sh: no binary at $bin" >&2; exit 2; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
count_of() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" run "$@" </dev/null 2>&1 >/dev/null |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
# row NAME BODY [run options...]: the body inside a For loop, on the sample project.
row() {
  local name="$1" body="$2" a b
  shift 2
  for n in "$SHORT" "$LONG"; do
    printf 'Dim i, x As Variant\r\nFor i = 1 To %d\r\n%s\r\nNext\r\n' "$n" "$body" >"$tmp/$n.qmk"
  done
  a=$(count_of "$tmp/$SHORT.qmk" "$@")
  b=$(count_of "$tmp/$LONG.qmk" "$@")
  awk -v name="$name" -v a="$a" -v b="$b" -v n=$((LONG - SHORT)) 'BEGIN{printf "%-60s %10.1f\n", name, (b - a) / n}'
}

printf '%-60s %10s\n' "instructions per loop pass" "pass"
row "Controls(1).Left = 100 (recorded)" "Controls(1).Left = 100"
row "Controls(1).Left = 100 (recorded, traced)" "Controls(1).Left = 100" --trace /dev/null
row "x = Controls(1).Left (the reference alone)" "x = Controls(1).Left"
row "Controls(1).Caption = \"Go\" (recorded text)" "Controls(1).Caption = \"Go\""
