#!/usr/bin/env bash
# `quilmark --version` names the version and the commit of the build, and the
# version script names what it finds in trees of every kind: outside git, at a
# release tag, after it, with changes not committed, inside another repository.
# Usage: version_test.sh SOURCE_DIR QUILMARK VERSION_SCRIPT PROJECT_VERSION
set -euo pipefail
src=$1
quilmark=$2
script=$3
version=$4
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qm-version.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The built command: its version, and a commit this checkout holds.
line=$("$quilmark" --version)
[[ $line =~ ^quilmark\ ([0-9]+\.[0-9]+\.[0-9]+)(\ \((.+)\))?$ ]] || fail "unexpected --version: $line"
[ "${BASH_REMATCH[1]}" = "$version" ] || fail "--version says ${BASH_REMATCH[1]}, the project is $version"
describe=${BASH_REMATCH[3]}
if command -v git >/dev/null && [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$src" && pwd -P)" ]; then
  [ -n "$describe" ] || fail "a build from a checkout names no commit: $line"
  commit=${describe%-dirty}
  if [[ $commit =~ -g([0-9a-f]+)$ ]]; then commit=${BASH_REMATCH[1]}; fi
  git -C "$src" rev-parse -q --verify "$commit^{commit}" >/dev/null || fail "$commit is no commit of $src"
fi

command -v git >/dev/null || {
  echo "git is missing: the trees of the version script were not tried"
  exit 0
}
gitq() { git -C "$1" -c user.name=t -c user.email=t@t -c commit.gpgsign=false "${@:2}" >/dev/null 2>&1; }
# describe TREE -> "LINE|PACKAGE_VERSION" as the script writes them for version 1.2.3
describe() {
  rm -f "$tmp/v.cpp" "$tmp/v.cmake"
  cmake -DGIT="$(command -v git)" -DSRC="$1" -DVERSION=1.2.3 -DOUT_CPP="$tmp/v.cpp" -DOUT_CMAKE="$tmp/v.cmake" \
    -P "$script"
  cmake -DF="$tmp/v.cmake" -P "$tmp/show.cmake" 2>&1
}
# shellcheck disable=SC2016
printf '%s\n' 'include(${F})' 'message("${QM_VERSION_LINE}|${QM_PACKAGE_VERSION}")' >"$tmp/show.cmake"
expect() {
  local got
  got=$(describe "$1")
  [[ $got =~ ^$2$ ]] || fail "$3: got '$got', expected /$2/"
  grep -qF "return \"${got%%|*}\";" "$tmp/v.cpp" || fail "$3: the source does not say ${got%%|*}"
}

mkdir -p "$tmp/plain" "$tmp/repo" "$tmp/outer/inner"
expect "$tmp/plain" 'quilmark 1\.2\.3\|1\.2\.3' "outside git"

gitq "$tmp/repo" init -q
echo a >"$tmp/repo/a"
gitq "$tmp/repo" add a
gitq "$tmp/repo" commit -qm a
hash=$(git -C "$tmp/repo" rev-parse --short HEAD)
expect "$tmp/repo" "quilmark 1\.2\.3 \($hash\)\|1\.2\.3\+git\.$hash" "a commit with no tag"
gitq "$tmp/repo" tag v1.2.3
expect "$tmp/repo" 'quilmark 1\.2\.3 \(v1\.2\.3\)\|1\.2\.3' "at the release tag"
echo b >"$tmp/repo/a"
expect "$tmp/repo" 'quilmark 1\.2\.3 \(v1\.2\.3-dirty\)\|1\.2\.3\+git\.v1\.2\.3\.dirty' "changes not committed"
gitq "$tmp/repo" commit -qam b
hash=$(git -C "$tmp/repo" rev-parse --short HEAD)
expect "$tmp/repo" "quilmark 1\.2\.3 \(v1\.2\.3-1-g$hash\)\|1\.2\.3\+git\.v1\.2\.3\.1\.g$hash" "a commit after the tag"

gitq "$tmp/outer" init -q
echo a >"$tmp/outer/inner/a"
gitq "$tmp/outer" add inner/a
gitq "$tmp/outer" commit -qm a
expect "$tmp/outer/inner" 'quilmark 1\.2\.3\|1\.2\.3' "a tree inside another repository"
echo "the version names its commit: $line"
