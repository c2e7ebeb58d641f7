#!/usr/bin/env bash
# Runs a Quilmark script with --check over forms, as a pre-commit hook or a CI
# step: fails (with quilmark's exit status) when the script would change a form
# or could not run, and lists the forms it would change.
#
#   precommit-check.sh [--quilmark PATH] [--all] SCRIPT [RUN-OPTION...] [-- FORM...]
#
# Forms: those named after --, as the pre-commit framework passes them (give
# `args: [SCRIPT, --]`); without --, the forms staged for the commit in the git
# repository around the current folder (as .git/hooks/pre-commit), or with
# --all every form it tracks (a CI job). RUN-OPTIONs go to `quilmark run`
# (--codepage 932, --answer yes, ...). The command is --quilmark, else
# $QUILMARK, else quilmark on PATH. Each form is checked on its own (--each).
# Exit status: 0 no form would change (or there was none to check); otherwise
# quilmark's (docs/ci.md): 1 the script reported an error, 2 it could not run,
# 3 it was stopped, 4 it would change a form.
set -euo pipefail
quilmark=${QUILMARK:-quilmark}
all=0
while [ $# -gt 0 ]; do
  case $1 in
  --quilmark)
    [ $# -ge 2 ] || { echo "quilmark-check: --quilmark needs a path" >&2; exit 2; }
    quilmark=$2
    shift 2
    ;;
  --all)
    all=1
    shift
    ;;
  *) break ;;
  esac
done
if [ $# -lt 1 ] || [ "$1" = -- ]; then
  echo "usage: precommit-check.sh [--quilmark PATH] [--all] SCRIPT [RUN-OPTION...] [-- FORM...]" >&2
  exit 2
fi
script=$1
shift
options=()
given=0
while [ $# -gt 0 ]; do
  if [ "$1" = -- ]; then
    given=1
    shift
    break
  fi
  options+=("$1")
  shift
done

forms=()
is_form() { [[ ${1,,} == *.frm ]]; }
if [ "$given" -eq 1 ]; then
  for f in "$@"; do is_form "$f" && forms+=("$f"); done
else
  top=$(git rev-parse --show-toplevel 2>/dev/null) || {
    echo "quilmark-check: not in a git repository; name the forms after --" >&2
    exit 2
  }
  # Paths are relative to the top of the work tree, where git runs hooks.
  script=$(realpath -- "$script")
  cd "$top"
  if [ "$all" -eq 1 ]; then
    list=(git ls-files -z)
  else
    list=(git diff --cached --name-only -z --diff-filter=ACMR)
  fi
  while IFS= read -r -d '' f; do
    is_form "$f" && forms+=("$f")
  done < <("${list[@]}")
  if [ "$all" -eq 0 ] && [ "${#forms[@]}" -gt 0 ]; then
    # The files are checked as they are in the work tree.
    while IFS= read -r -d '' f; do
      echo "quilmark-check: $f has changes not staged; they are checked too" >&2
    done < <(git diff --name-only -z -- "${forms[@]}")
  fi
fi
if [ "${#forms[@]}" -eq 0 ]; then
  exit 0 # no form: nothing to check (quilmark run with none would check its sample project)
fi

command -v "$quilmark" >/dev/null || {
  echo "quilmark-check: $quilmark is not found; install quilmark or pass --quilmark PATH" >&2
  exit 2
}
status=0
"$quilmark" run --check --each --keep-going "${options[@]}" "$script" "${forms[@]}" || status=$?
case $status in
0) ;;
4) echo "quilmark-check: $script would change the forms above; to apply it: quilmark run --write $script FORM..." >&2 ;;
*) echo "quilmark-check: quilmark run ended with status $status" >&2 ;;
esac
exit "$status"
