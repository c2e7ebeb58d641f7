#!/usr/bin/env bash
# The manual page says what --help says: the same options and arguments with
# the same descriptions, command by command, nothing more and nothing less; the
# exit statuses of `quilmark run --help`; every environment variable the
# sources read; and groff reads it without a warning.
# Usage: manual_test.sh QUILMARK MANUAL SOURCE_DIR
set -euo pipefail
quilmark=$1
manual=$2
src=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qm-manual.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# COMMAND<TAB>NAME AND VALUE<TAB>DESCRIPTION for each entry --help lists.
help_entries() {
  awk -v cmd="$1" '
    function flush() { if (tag != "") print cmd "\t" tag "\t" desc; tag = ""; desc = "" }
    /^(Positionals|Options):$/ { flush(); inside = 1; next }
    /^[^ ]/ || /^$/ { flush(); inside = 0; next }
    inside && /^  [^ ]/ {
      flush(); line = substr($0, 3)
      if (match(line, /  +/)) { tag = substr(line, 1, RSTART - 1); desc = substr(line, RSTART + RLENGTH) }
      else { tag = line; desc = "" }
      next
    }
    inside && /^   +/ { sub(/^ +/, ""); desc = desc (desc == "" ? "" : " ") $0; next }
    END { flush() }'
}
# The page's text as a reader sees it, one line for each line of source.
plain() {
  sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(ga/`/g' -e 's/\\&//g' -e 's/\\://g' -e 's/\\e/\\/g' "$1"
}

"$quilmark" --help | help_entries "" >"$tmp/help"
"$quilmark" run --help | help_entries run >>"$tmp/help"
[ "$(grep -c . "$tmp/help")" -gt 10 ] || fail "--help lists almost nothing: $(cat "$tmp/help")"
plain "$manual" >"$tmp/plain"
awk '
  /^\.SH / { section = $0; cmd = ""; next }
  /^\.SS "quilmark / { cmd = $3; gsub(/"/, "", cmd); next }
  /^\.TP$/ && (section ~ /DESCRIPTION|COMMANDS/) { getline tag; getline desc; print cmd "\t" tag "\t" desc }
' "$tmp/plain" >"$tmp/manual"
diff -u "$tmp/help" "$tmp/manual" >&2 || fail "the manual's options are not those of --help (- --help, + manual)"

# The exit statuses, as run --help gives them.
statuses=$("$quilmark" run --help | sed -n '/^Exit status: /,$p' | tr '\n' ' ' | sed -e 's/^Exit status: //' -e 's/\. With.*//')
[ -n "$statuses" ] || fail "run --help names no exit status"
IFS=';' read -ra items <<<"$statuses"
[ "${#items[@]}" -ge 5 ] || fail "run --help names ${#items[@]} exit statuses"
for item in "${items[@]}"; do
  item=$(sed -e 's/^ *//' -e 's/ *$//' <<<"$item")
  code=${item%% *}
  text=${item#* }
  awk -v code="$code" -v text="$text" '
    /^\.SH "EXIT STATUS"/ { inside = 1; next } /^\.SH / { inside = 0 }
    inside && $0 == ".B " code { getline line; if (line == text) found = 1 }
    END { exit !found }' "$tmp/plain" || fail "the manual lacks exit status $code: $text"
done

# Every variable the program reads from its environment is documented.
vars=$(grep -rhoE 'getenv\("[A-Za-z_][A-Za-z0-9_]*"\)' "$src/src" | sed -E 's/getenv\("(.*)"\)/\1/' | sort -u)
[ -n "$vars" ] || fail "no getenv found in $src/src"
for v in $vars; do
  awk -v v="$v" '/^\.SH ENVIRONMENT/ { inside = 1; next } /^\.SH / { inside = 0 }
    inside && $0 == ".B " v { found = 1 } END { exit !found }' "$tmp/plain" || fail "ENVIRONMENT lacks $v"
done
for s in NAME SYNOPSIS DESCRIPTION COMMANDS '"EXIT STATUS"' ENVIRONMENT FILES EXAMPLES; do
  grep -qx "\.SH $s" "$manual" || fail "the manual has no section $s"
done

# The installed page is the one the command writes.
"$quilmark" --generate man | cmp -s - "$manual" || fail "$manual is not what quilmark --generate man writes"
if command -v groff >/dev/null; then
  groff -man -Tutf8 -ww -z "$manual" 2>"$tmp/groff" || fail "groff failed: $(cat "$tmp/groff")"
  [ ! -s "$tmp/groff" ] || fail "groff warns: $(cat "$tmp/groff")"
fi
echo "the manual lists the $(wc -l <"$tmp/help") entries of --help"
