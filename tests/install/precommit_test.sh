#!/usr/bin/env bash
# The pre-commit hook's script on a repository of the test's own: it checks the
# forms staged (as .git/hooks/pre-commit), those named after -- (as the
# pre-commit framework calls it) or every tracked one (--all, a CI job), blocks
# a commit whose forms the script would change, and passes quilmark's exit
# status on. Usage: precommit_test.sh SOURCE_DIR QUILMARK
set -euo pipefail
src=$1
quilmark=$2
hook=$src/scripts/precommit-check.sh
command -v git >/dev/null || {
  echo "git is missing: no repository to try the hook on"
  exit 77
}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qm-precommit.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The framework's entry is the script, at the top of the repository.
grep -qx -- '- id: quilmark-check' "$src/.pre-commit-hooks.yaml" || fail ".pre-commit-hooks.yaml has no quilmark-check"
entry=$(sed -n 's/^  entry: //p' "$src/.pre-commit-hooks.yaml")
[ -x "$src/$entry" ] || fail "the hook's entry $entry is not an executable of the repository"

repo=$tmp/repo
mkdir -p "$repo/forms" "$repo/lint"
cd "$repo"
git init -q
git config user.name test
git config user.email test@example.org
git config commit.gpgsign false
cp "$src/examples/accelerators.qmk" lint/
printf 'Form1.Caption = \r\n' >lint/broken.qmk
cp "$src/tests/data/app/Buttons.frm" forms/Buttons.frm
cp "$src/tests/data/app/Layout.frm" "forms/My Layout.frm"
# Clean copies: what the script leaves as they are.
mkdir clean
cp forms/Buttons.frm "forms/My Layout.frm" clean/
"$quilmark" run --each --write lint/accelerators.qmk clean/Buttons.frm "clean/My Layout.frm" >/dev/null
echo notes >README
git add README lint clean
git commit -qm start

# check STATUS WHAT ARGS...: the hook's script run with ARGS ends with STATUS.
check() {
  local want=$1 what=$2 got=0
  shift 2
  "$hook" --quilmark "$quilmark" "$@" >"$tmp/out" 2>"$tmp/err" || got=$?
  [ "$got" -eq "$want" ] || fail "$what: status $got, expected $want: $(cat "$tmp/out" "$tmp/err")"
}

check 0 "nothing staged" lint/accelerators.qmk
git add forms/Buttons.frm
check 4 "a staged form the script would change" lint/accelerators.qmk
grep -qF 'forms/Buttons.frm: would be changed' "$tmp/out" || fail "the form is not named: $(cat "$tmp/out")"
grep -qF 'quilmark run --write' "$tmp/err" || fail "no way to apply the script is given: $(cat "$tmp/err")"
(cd forms && check 4 "from a folder below the top" ../lint/accelerators.qmk)
check 1 "a script error" lint/broken.qmk
check 2 "a script that is missing" lint/missing.qmk
check 0 "named after --, none of them a form" lint/accelerators.qmk -- README lint/broken.qmk
check 0 "-- and no file" lint/accelerators.qmk --
check 4 "named after --" lint/accelerators.qmk -- clean/Buttons.frm "forms/My Layout.frm"
grep -qF 'forms/My Layout.frm: would be changed' "$tmp/out" || fail "a name with a space: $(cat "$tmp/out")"
grep -qF 'clean/Buttons.frm' "$tmp/out" && fail "a clean form is listed: $(cat "$tmp/out")"
check 0 "clean forms" lint/accelerators.qmk -- clean/Buttons.frm "clean/My Layout.frm"
check 2 "an option quilmark refuses, passed on" lint/accelerators.qmk --codepage 1 -- clean/Buttons.frm
check 0 "an option passed on" lint/accelerators.qmk --codepage 1250 -- clean/Buttons.frm
check 2 "no quilmark" --quilmark "$tmp/none" lint/accelerators.qmk -- clean/Buttons.frm
check 0 "nothing to check needs no quilmark" --quilmark "$tmp/none" lint/accelerators.qmk --

# As git's own hook: the commit is refused, then made once the forms are fixed.
printf '#!/bin/sh\nexec "%s" lint/accelerators.qmk\n' "$hook" >.git/hooks/pre-commit
chmod +x .git/hooks/pre-commit
export QUILMARK=$quilmark
git add "forms/My Layout.frm"
if git commit -qm "forms" >"$tmp/out" 2>&1; then fail "a commit of forms the script would change was made"; fi
grep -qF 'forms/My Layout.frm: would be changed' "$tmp/out" || fail "the refusal names no form: $(cat "$tmp/out")"
[ "$(git rev-list --count HEAD)" -eq 1 ] || fail "the refused commit is in the history"
"$quilmark" run --each --write lint/accelerators.qmk forms/Buttons.frm "forms/My Layout.frm" >/dev/null
git add forms
git commit -qm "forms" >"$tmp/out" 2>&1 || fail "a commit of fixed forms was refused: $(cat "$tmp/out")"
git rm -q --cached "forms/My Layout.frm"
git commit -qm "a form removed" >"$tmp/out" 2>&1 || fail "a commit removing a form was refused: $(cat "$tmp/out")"
unset QUILMARK

# The CI job: every tracked form, whatever the commit changed.
check 0 "--all, every form clean" --all lint/accelerators.qmk
cp "$src/tests/data/app/Buttons.frm" clean/Buttons.frm
git commit -qam "a form that needs the script" --no-verify
check 4 "--all, one form to change" --all lint/accelerators.qmk
grep -qF 'clean/Buttons.frm: would be changed' "$tmp/out" || fail "--all does not name the form: $(cat "$tmp/out")"

# Through the pre-commit framework, when it is installed: the hook as this
# checkout defines it, from a repository holding the two files it needs.
if command -v pre-commit >/dev/null; then
  hooks=$tmp/hooks
  mkdir -p "$hooks/scripts"
  cp "$src/.pre-commit-hooks.yaml" "$hooks/"
  cp "$hook" "$hooks/scripts/"
  git -C "$hooks" init -q
  git -C "$hooks" add .
  git -C "$hooks" -c user.name=test -c user.email=test@example.org -c commit.gpgsign=false commit -qm hooks
  printf 'repos:\n  - repo: %s\n    rev: %s\n    hooks:\n      - id: quilmark-check\n        args: [lint/accelerators.qmk, --]\n' \
    "$hooks" "$(git -C "$hooks" rev-parse HEAD)" >.pre-commit-config.yaml
  mkdir -p "$tmp/bin"
  ln -s "$quilmark" "$tmp/bin/quilmark"
  framework() { PATH="$tmp/bin:$PATH" PRE_COMMIT_HOME="$tmp/pre-commit-home" pre-commit "$@"; }
  status=0
  framework run --files clean/Buttons.frm >"$tmp/out" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "pre-commit passed a form the script would change: $(cat "$tmp/out")"
  grep -qF 'clean/Buttons.frm: would be changed' "$tmp/out" || fail "pre-commit names no form: $(cat "$tmp/out")"
  framework run --files forms/Buttons.frm README >"$tmp/out" 2>&1 || fail "pre-commit refused clean forms: $(cat "$tmp/out")"
else
  echo "pre-commit is missing: the hook was not tried through the framework"
fi

[ "$failures" -eq 0 ] || exit 1
echo "the hook checks the forms a commit changes"
