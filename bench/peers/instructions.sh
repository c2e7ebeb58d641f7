#!/usr/bin/env bash
# Instructions per loop pass of the loop workloads (W1 counting loop, W2 string
# building, W3 While with a condition, W4 string functions, W5 Double
# arithmetic, W6 Select Case, W7 nested For: a pass of its inner loop),
# counted by callgrind, which
# counts the same on every run of the same binary: a figure that a change of a
# few instructions on the hot path moves visibly, where wall time would not.
#
# Each workload runs twice, with $SHORT and with $LONG passes; the difference
# of the two counts holds no start-up, no declarations and no final MsgBox, so
# (long - short) / (LONG - SHORT) is the cost of one pass.
#
#   bench/peers/instructions.sh [QUILMARK ...]
#
# With several binaries, one row each. QUILMARK defaults to build/src/app/quilmark.
# PEERS (e.g. PEERS="yabasic brandy") adds a row for each of those peers, counted
# the same way on its own versions of the workloads.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
SHORT="${SHORT:-20000}"
LONG="${LONG:-60000}"
if [ $# -eq 0 ]; then set -- "$root/build/src/app/quilmark"; fi
command -v valgrind >/dev/null 2>&1 || { echo "instructions.sh: valgrind is needed" >&2; exit 2; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
workloads=(w1 w2 w3 w4 w5 w6 w7)
# The number in a workload's text that sets its passes, and the passes each of
# its units makes (W7: its outer loop's bound, 500 inner passes each).
declare -A passes=([w1]=1000000 [w2]=100000 [w3]=1000000 [w4]=1000000 [w5]=1000000 [w6]=1000000 [w7]=2000)
declare -A unit=([w1]=1 [w2]=1 [w3]=1 [w4]=1 [w5]=1 [w6]=1 [w7]=500)
read -r -a peers <<<"${PEERS:-}"
for w in "${workloads[@]}"; do
  for ext in qmk yab brandy.bas; do
    sed -e "s/\b${passes[$w]}\b/$((SHORT / unit[$w]))/" "$here/$w.$ext" >"$tmp/$w.short.$ext"
    sed -e "s/\b${passes[$w]}\b/$((LONG / unit[$w]))/" "$here/$w.$ext" >"$tmp/$w.long.$ext"
  done
done

# The instructions of one whole run of command $1... on the file last given.
count_of() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" </dev/null 2>&1 >/dev/null |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
# One row: the instructions per pass of command "$@", given each workload's
# file ending in .$2, under the name $1.
row_of() {
  local name="$1" ext="$2" w a b
  shift 2
  local row=()
  for w in "${workloads[@]}"; do
    a=$(count_of "$@" "$tmp/$w.short.$ext")
    b=$(count_of "$@" "$tmp/$w.long.$ext")
    if [ -z "$a" ] || [ -z "$b" ]; then
      row+=("-")
      status=1
    else
      row+=("$(awk -v a="$a" -v b="$b" -v n=$((LONG - SHORT)) 'BEGIN{printf "%.1f", (b - a) / n}')")
    fi
  done
  printf '%-44s' "$name"
  printf ' %8s' "${row[@]}"
  printf '\n'
}

printf '%-44s' "instructions per loop pass"
printf ' %8s' W1 W2 W3 W4 W5 W6 W7
printf '\n'
status=0
for bin in "$@"; do
  if [ ! -x "$bin" ]; then
    echo "instructions.sh: no binary at $bin" >&2
    status=1
    continue
  fi
  row_of "$bin" qmk "$bin" run
done
for peer in "${peers[@]}"; do
  case "$peer" in
    yabasic) row_of yabasic yab yabasic ;;
    brandy) SDL_VIDEODRIVER=dummy row_of brandy brandy.bas brandy -quit ;;
    *)
      echo "instructions.sh: unknown peer $peer" >&2
      status=1
      ;;
  esac
done
exit $status
