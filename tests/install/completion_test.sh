#!/usr/bin/env bash
# The completions offer what the options admit: option names, the values a
# check lists, scripts and forms by their extension in any letter case, folders
# where a folder is wanted, and nothing where any text goes.
# Usage: completion_test.sh BASH_COMPLETION ZSH_COMPLETION
set -euo pipefail
bash_completion=$1
zsh_completion=$2
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qm-completion.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0

# A project folder: scripts, forms and projects in both letter cases, a folder.
mkdir "$tmp/project"
cd "$tmp/project"
mkdir sub
touch a.qmk B.QMK form.frm FORM2.FRM proj.vbp old.MAK notes.txt trace.jsonl

# shellcheck source=/dev/null
source "$bash_completion"
[ "$(complete -p quilmark)" = "complete -F _quilmark quilmark" ] || {
  echo "FAIL: quilmark is not completed by _quilmark" >&2
  exit 1
}
# expect "REPLIES" WORD... : the words of the line, the last one at the cursor.
expect() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quilmark || true # completion functions run without errexit
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$want" ]; then
    echo "FAIL: quilmark ${*:2} <TAB>: got '$got', expected '$want'" >&2
    failures=$((failures + 1))
  fi
}
forms="FORM2.FRM form.frm old.MAK proj.vbp sub"
expect "--codepage" quilmark --co
expect "--codepage --help --port --version -h" quilmark -
expect "1250 1251 1252 1253 1254 1255 1256 1257 1258" quilmark --codepage 125
expect "1250 1251 1252 1253 1254 1255 1256 1257 1258" quilmark --codepage = 125
expect "1250 1251 1252 1253 1254 1255 1256 1257 1258 932 936 949 950" quilmark --codepage =
expect "" quilmark --port ""
expect "FORM2.FRM form.frm old.MAK proj.vbp run sub" quilmark ""
expect "run" quilmark r
expect "$forms" quilmark form.frm ""
expect "FORM2.FRM form.frm old.MAK proj.vbp run sub" quilmark --port 0 ""
expect "B.QMK a.qmk sub" quilmark run ""
expect "B.QMK a.qmk sub" quilmark --codepage 932 run ""
expect "$forms" quilmark run a.qmk ""
expect "$forms" quilmark run a.qmk form.frm ""
expect "--check --codepage" quilmark run --c
expect "" quilmark run --port
expect "sub" quilmark run --out ""
expect "yes" quilmark run --answer y
expect "abort" quilmark run --answer = a
expect "B.QMK FORM2.FRM a.qmk form.frm notes.txt old.MAK proj.vbp sub trace.jsonl" quilmark run --trace ""
expect "B.QMK a.qmk sub" quilmark run --trace trace.jsonl ""
expect "B.QMK a.qmk sub" quilmark run --each --answer yes --input x ""
expect "$forms" quilmark run --each a.qmk --write ""
expect "" quilmark run --timeout ""
expect "" quilmark run --input ""
[ "$failures" -eq 0 ] || exit 1

if command -v zsh >/dev/null; then
  zsh -n "$zsh_completion" || exit 1
  # compinit finds it where zsh looks and takes it for the command.
  mkdir "$tmp/fpath"
  cp "$zsh_completion" "$tmp/fpath/_quilmark"
  HOME=$tmp zsh -f -c 'fpath=("$1" $fpath); autoload -Uz compinit; compinit -u -d "$2"
    [[ ${_comps[quilmark]} == _quilmark ]]' zsh "$tmp/fpath" "$tmp/zcompdump" ||
    {
      echo "FAIL: compinit does not take _quilmark for quilmark" >&2
      exit 1
    }
  # zexpect "REPLIES" LINE: what a Tab at the end of LINE offers.
  zexpect() {
    local got
    got=$(HOME=$tmp timeout 60 zsh -f "$here/zsh_complete.zsh" "$tmp/fpath" "$2" | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$1" ]; then
      echo "FAIL: zsh: $2<TAB>: got '$got', expected '$1'" >&2
      failures=$((failures + 1))
    fi
  }
  zexpect "--codepage" "quilmark --co"
  zexpect "1250 1251 1252 1253 1254 1255 1256 1257 1258" "quilmark --codepage 125"
  zexpect "932 936" "quilmark run --codepage=93"
  zexpect "FORM2.FRM form.frm old.MAK proj.vbp run sub" "quilmark "
  zexpect "$forms" "quilmark form.frm "
  zexpect "B.QMK a.qmk sub" "quilmark run "
  zexpect "B.QMK a.qmk sub" "quilmark --codepage 932 run "
  zexpect "$forms" "quilmark run a.qmk form.frm "
  zexpect "--check --codepage" "quilmark run --c"
  zexpect "sub" "quilmark run --out "
  zexpect "yes" "quilmark run --answer y"
  zexpect "B.QMK FORM2.FRM a.qmk form.frm notes.txt old.MAK proj.vbp sub trace.jsonl" "quilmark run --trace "
  zexpect "" "quilmark run --timeout "
  [ "$failures" -eq 0 ] || exit 1
else
  echo "zsh is missing: only the bash completion was tried"
fi
echo "the completions offer what the options admit"
