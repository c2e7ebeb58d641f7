#!/usr/bin/env bash
# Side-by-side, whole-process comparison of seven loop workloads (W1 counting
# loop, W2 string building, W3 While with a condition, W4 string functions, W5
# Double arithmetic, W6 Select Case, W7 nested For) in Quilmark and in the
# BASIC-like interpreters bwbasic (W1-W3 only), yabasic and brandy and in lua5.4.
#
# Each program is run as a whole process, best of $RUNS (default 3). The time of
# an almost empty program of the same interpreter (its start-up) is taken off
# before dividing by the number of loop passes, so the figure is the cost of one
# pass. A second figure comes from running each workload again with ten times
# the passes: the difference of the two runs holds no start-up at all, which
# matters where a fast loop is short next to a slow or noisy start-up (brandy).
# Every run's output is checked against the expected result.
#
#   QUILMARK=path/to/quilmark bench/peers/compare.sh
#
# QUILMARK defaults to build/src/app/quilmark; the peers are installed from
# Debian's packages when missing. PEERS chooses them (default "bwbasic yabasic
# brandy lua5.4"), e.g. PEERS="yabasic brandy". QUILMARK_BEFORE, when set, is
# a second Quilmark binary (an earlier build) measured in the same run, in the
# column "before", to compare a change side by side with the peers.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
QUILMARK="${QUILMARK:-$root/build/src/app/quilmark}"
QUILMARK_BEFORE="${QUILMARK_BEFORE:-}"
RUNS="${RUNS:-3}"

if [ ! -x "$QUILMARK" ]; then
  echo "compare.sh: no Quilmark binary at $QUILMARK (set QUILMARK)" >&2
  exit 1
fi
if [ -n "$QUILMARK_BEFORE" ] && [ ! -x "$QUILMARK_BEFORE" ]; then
  echo "compare.sh: no Quilmark binary at $QUILMARK_BEFORE (QUILMARK_BEFORE)" >&2
  exit 1
fi

read -r -a peers <<<"${PEERS:-bwbasic yabasic brandy lua5.4}"
for p in "${peers[@]}"; do
  case "$p" in
    bwbasic | yabasic | brandy | lua5.4) ;;
    *)
      echo "compare.sh: unknown peer $p" >&2
      exit 1
      ;;
  esac
done
missing=()
for p in "${peers[@]}"; do command -v "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing ${missing[*]} from Debian's packages" >&2
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null || {
    echo "compare.sh: could not install ${missing[*]}" >&2
    exit 1
  }
fi

# The command line that runs workload $2 (w1 ... w7, empty) with interpreter $1;
# every command prints only the program's result on its standard output.
command_for() {
  local interp="$1" w="$2" dir="${3:-$here}"
  case "$interp" in
    quilmark) echo "$QUILMARK run $dir/$w.qmk" ;;
    before) echo "$QUILMARK_BEFORE run $dir/$w.qmk" ;;
    bwbasic) echo "bwbasic $dir/$w.bwb.bas" ;;
    yabasic) echo "yabasic $dir/$w.yab" ;;
    brandy) echo "env SDL_VIDEODRIVER=dummy brandy -quit $dir/$w.brandy.bas" ;;
    lua5.4) echo "lua5.4 $dir/$w.lua" ;;
  esac
}

# The file of workload $2 for interpreter $1, by its suffix.
file_for() {
  case "$1" in
    quilmark | before) echo "$2.qmk" ;;
    bwbasic) echo "$2.bwb.bas" ;;
    yabasic) echo "$2.yab" ;;
    brandy) echo "$2.brandy.bas" ;;
    lua5.4) echo "$2.lua" ;;
  esac
}

# The result as printed: Quilmark's MsgBox line "Quilmark: TEXT", bwbasic's
# numbers behind its sign column, the others plain.
normalise() {
  sed -e 's/^Quilmark: //' -e 's/^bwBASIC: *//' -e 's/^ *//' -e 's/ *$//' | grep -E '^[0-9]+$' | tail -n 1
}

now_ns() { date +%s%N; }

# Best wall time in ns of $RUNS runs; the output of the last run goes to $out.
best_ns() {
  local cmd="$1" best="" start end t
  for _ in $(seq "$RUNS"); do
    start=$(now_ns)
    $cmd </dev/null >"$tmp/out" 2>/dev/null
    end=$(now_ns)
    t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

interps=(quilmark "${peers[@]}")
[ -n "$QUILMARK_BEFORE" ] && interps+=(before)
workloads=(w1 w2 w3 w4 w5 w6 w7)
# passes: loop passes of a workload (W7: of its inner loop); bound: the number
# in its text that ten times the passes multiplies (W7: its outer loop's).
declare -A passes=([w1]=1000000 [w2]=100000 [w3]=1000000 [w4]=1000000 [w5]=1000000 [w6]=1000000 [w7]=1000000)
declare -A bound=([w1]=1000000 [w2]=100000 [w3]=1000000 [w4]=1000000 [w5]=1000000 [w6]=1000000 [w7]=2000)
declare -A expect=([w1]=500000500000 [w2]=107 [w3]=333334 [w4]=5000000 [w5]=250000 [w6]=2250000
  [w7]=250500000)
declare -A names=([w1]="W1 counting loop" [w2]="W2 string building" [w3]="W3 While with a condition"
  [w4]="W4 string functions" [w5]="W5 Double arithmetic" [w6]="W6 Select Case" [w7]="W7 nested For")
# bwbasic has only the first three.
has_workload() { [ "$1" != bwbasic ] || [ -f "$here/$(file_for "$1" "$2")" ]; }
declare -A startup perpass whole

for interp in "${interps[@]}"; do
  startup[$interp]=$(best_ns "$(command_for "$interp" empty)")
done

# The same workloads with ten times the passes, for a second figure that
# needs no start-up taken off: (long - short) / (9 * passes). bwbasic is left
# out of it (ten times its passes would take minutes).
long="$tmp/long"
mkdir -p "$long"
declare -A longexpect=([w1]=50000005000000 [w2]=115 [w3]=3333334 [w4]=50000000 [w5]=2500000
  [w6]=22500000 [w7]=2505000000)
for w in "${workloads[@]}"; do
  for interp in "${interps[@]}"; do
    [ "$interp" = bwbasic ] && continue
    f=$(file_for "$interp" "$w")
    sed -e "s/\b${bound[$w]}\b/$((bound[$w] * 10))/" "$here/$f" >"$long/$f"
  done
done

status=0
declare -A difference
for w in "${workloads[@]}"; do
  for interp in "${interps[@]}"; do
    if ! has_workload "$interp" "$w"; then
      perpass[$interp,$w]="-"
      difference[$interp,$w]="-"
      continue
    fi
    t=$(best_ns "$(command_for "$interp" "$w")")
    got=$(normalise <"$tmp/out")
    if [ "$got" != "${expect[$w]}" ]; then
      echo "compare.sh: $interp $w printed '${got}', expected ${expect[$w]}" >&2
      status=1
    fi
    net=$((t - startup[$interp]))
    [ "$net" -lt 0 ] && net=0
    perpass[$interp,$w]=$((net / passes[$w]))
    whole[$interp,$w]=$t
    difference[$interp,$w]="-"
    if [ "$interp" != bwbasic ]; then
      tl=$(best_ns "$(command_for "$interp" "$w" "$long")")
      got=$(normalise <"$tmp/out")
      if [ "$got" != "${longexpect[$w]}" ]; then
        echo "compare.sh: $interp $w (ten times) printed '${got}', expected ${longexpect[$w]}" >&2
        status=1
      fi
      d=$(( (tl - t) / (9 * passes[$w]) ))
      [ "$d" -lt 0 ] && d=0
      difference[$interp,$w]=$d
    fi
  done
done

printf '\nper loop pass in ns (whole process, best of %s, start-up taken off)\n' "$RUNS"
printf '%-28s' "workload"
for interp in "${interps[@]}"; do printf '%10s' "$interp"; done
printf '\n'
for w in "${workloads[@]}"; do
  printf '%-28s' "${names[$w]}"
  for interp in "${interps[@]}"; do printf '%10s' "${perpass[$interp,$w]}"; done
  printf '\n'
done
printf '%-28s' "start-up (ms)"
for interp in "${interps[@]}"; do printf '%10s' "$(awk -v n="${startup[$interp]}" 'BEGIN{printf "%.1f", n/1e6}')"; done
printf '\n\nper loop pass in ns from the runs with ten times the passes: (long - short) / (9 x passes)\n'
printf '%-28s' "workload"
for interp in "${interps[@]}"; do printf '%10s' "$interp"; done
printf '\n'
for w in "${workloads[@]}"; do
  printf '%-28s' "${names[$w]}"
  for interp in "${interps[@]}"; do printf '%10s' "${difference[$interp,$w]}"; done
  printf '\n'
done

printf '\nratio peer / Quilmark per pass, by the second figure (bwbasic by the first; above 1: Quilmark is faster)\n'
printf '%-28s' "workload"
for interp in "${interps[@]:1}"; do printf '%10s' "$interp"; done
printf '\n'
for w in "${workloads[@]}"; do
  printf '%-28s' "${names[$w]}"
  q=${difference[quilmark,$w]}
  for interp in "${interps[@]:1}"; do
    p=${difference[$interp,$w]}
    qq=$q
    if [ "$interp" = bwbasic ]; then p=${perpass[$interp,$w]}; qq=${perpass[quilmark,$w]}; fi
    printf '%10s' "$(awk -v p="$p" -v q="$qq" 'BEGIN{ if (q > 0 && p != "-") printf "%.2f", p/q; else print "-" }')"
  done
  printf '\n'
done
exit $status
