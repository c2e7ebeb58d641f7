#!/usr/bin/env bash
# Whole-process figure of saving a big project: `quilmark run --write` of a
# script that changes each of 5000 small forms (every form replaced in one
# save; the undo journal overflows, which only means the run cannot be undone).
# Goal: under 1 s. Best of a few rounds, each on fresh copies of the forms
# (synced first, so that no round pays for writing out the copies).
# Usage: bench/save_bench.sh [QUILMARK_BINARY] [FORMS] [ROUNDS]
set -euo pipefail
bin="${1:-${QUILMARK:-build-bench/src/app/quilmark}}"
count="${2:-5000}"
rounds="${3:-3}"
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-save-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seed"
for i in $(seq 1 "$count"); do
  printf 'VERSION 5.00\r\nBegin VB.Form S%d \r\n   Caption         =   "S%d"\r\n   ClientHeight    =   3000\r\n   ClientLeft      =   60\r\n   ClientTop       =   345\r\n   ClientWidth     =   4000\r\n   Begin VB.CommandButton Command1 \r\n      Caption         =   "OK"\r\n      Height          =   375\r\n      Left            =   120\r\n      TabIndex        =   0\r\n      Top             =   120\r\n      Width           =   975\r\n   End\r\nEnd\r\nAttribute VB_Name = "S%d"\r\n' "$i" "$i" "$i" > "$work/seed/S$i.frm"
done
printf 'Dim i As Variant\r\nFor i = 0 To Forms.Count - 1\r\n  Forms(i).Caption = "saved"\r\nNext\r\n' > "$work/all.qmk"
now() { date +%s%N; }
best=""
for r in $(seq 1 "$rounds"); do
  rm -rf "$work/forms"
  cp -r "$work/seed" "$work/forms"
  sync
  t0=$(now)
  "$bin" run --write "$work/all.qmk" "$work"/forms/*.frm >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  t1=$(now)
  ms=$(( (t1 - t0) / 1000000 ))
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  grep -q 'Caption         =   "saved"' "$work/forms/S$count.frm" || { echo "not saved" >&2; exit 1; }
done
left=$(find "$work/forms" -name '*qmtmp*' | wc -l)
printf 'save.write_%d_forms_ms\t%d\t(best of %d; goal under 1000; %d temporaries left)\n' "$count" "$best" "$rounds" "$left"
