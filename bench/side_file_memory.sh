#!/usr/bin/env bash
# Peak memory of a small form that points into a large sparse side file: a
# form of a few hundred bytes whose one picture lies at the end of a 1 GB side
# file that holds nothing else (a hole). Runs `quilmark run` with a script that
# changes a caption, reading only (the run renders the changed form), with
# --write and with --out; then with --write and a caption long enough to be
# added to the side file. Prints the peak resident size and the time of each,
# as /usr/bin/time -v measures them. A by-hand figure, not a timed test.
# Usage: bench/side_file_memory.sh [QUILMARK_BINARY] [SIDE_FILE_SIZE]
set -euo pipefail
bin="${1:-${QUILMARK:-build/src/app/quilmark}}"
size="${2:-1G}"
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-frx-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
truncate -s "$size" "$work/BIG.FRX"
bytes=$(stat -c %s "$work/BIG.FRX")
at=$((bytes - 256))
# The picture: a 32-bit length and its bytes, 256 bytes before the end.
printf '\x04\x00\x00\x00abcd' | dd of="$work/BIG.FRX" bs=1 seek="$at" conv=notrunc status=none
hex=$(printf '%08X' "$at")
printf 'VERSION 5.00\r\nBegin VB.Form Big \r\n   Caption         =   "Big"\r\n   Begin VB.CommandButton Command1 \r\n      Caption         =   "Go"\r\n      Picture         =   "BIG.FRX":%s\r\n   End\r\nEnd\r\nAttribute VB_Name = "Big"\r\n' "$hex" >"$work/seed.frm"
printf 'Command1.Caption = "Changed"\n' >"$work/s.qmk"
printf 'Command1.Caption = "%0200d"\n' 0 >"$work/long.qmk"
cp "$work/BIG.FRX" "$work/seed.frx"
echo "side file: $bytes bytes ($(du -k "$work/BIG.FRX" | cut -f1) KB on disk), form: $(stat -c %s "$work/seed.frm") bytes"
for mode in "" "--write" "--out" "--write long"; do
  cp "$work/seed.frm" "$work/BIG.FRM"
  cp --sparse=always "$work/seed.frx" "$work/BIG.FRX"
  rm -rf "$work/out"
  script="$work/s.qmk"
  args=()
  case "$mode" in
    --write) args=(--write) ;;
    --out) args=(--out "$work/out") ;;
    "--write long") args=(--write); script="$work/long.qmk" ;;
  esac
  /usr/bin/time -v "$bin" run "${args[@]}" "$script" "$work/BIG.FRM" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/err")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/err")
  echo "run ${mode:-(read only)}: peak ${peak} KB, ${wall}"
done
