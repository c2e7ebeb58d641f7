#!/usr/bin/env bash
# Packages the build as scripts/package.sh does (cpack, DEB), unpacks the
# package into a scratch root with dpkg -x and runs an example from there. The
# package's version is the command's, and it depends on the Debian package of
# every library the command links to. Skips (77) without dpkg's tools.
# Usage: package_test.sh BUILD_DIR FORM
set -euo pipefail
build=$1
form=$2
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file ldd; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing: no package to try"
    exit 77
  }
done
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qm-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$tmp/out" >"$tmp/cpack.log" 2>&1) ||
  fail "cpack failed: $(cat "$tmp/cpack.log")"
debs=("$tmp"/out/quilmark_*_amd64.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "no quilmark_VERSION_amd64.deb: $(ls "$tmp/out")"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "quilmark_${version}_amd64.deb" ] || fail "$(basename "$deb") does not carry version $version"
[ "$(dpkg-deb -f "$deb" Package)" = quilmark ] || fail "the package is not named quilmark"

dpkg -x "$deb" "$tmp/root"
bin=$tmp/root/usr/bin/quilmark
for f in usr/bin/quilmark usr/share/man/man1/quilmark.1 usr/share/doc/quilmark/language.md \
  usr/share/bash-completion/completions/quilmark usr/share/zsh/vendor-completions/_quilmark; do
  [ -f "$tmp/root/$f" ] || fail "the package has no /$f"
done

# The version: the command's, with its commit when it names one.
line=$("$bin" --version)
[[ $line =~ ^quilmark\ ([^ ]+)(\ \((.+)\))?$ ]] || fail "unexpected --version: $line"
upstream=${BASH_REMATCH[1]}
describe=${BASH_REMATCH[3]}
if [ -z "$describe" ] || [ "$describe" = "$upstream" ] || [ "$describe" = "v$upstream" ]; then
  expected=$upstream
else
  expected="$upstream+git.$(sed 's/[^A-Za-z0-9.+~]/./g' <<<"$describe")"
fi
[ "$version" = "$expected" ] || fail "the package's version $version is not the command's ($line)"
[ "$line" = "$("$build/src/app/quilmark" --version)" ] || fail "the package's command is not the build's"

# Every library the command links to comes from a package it depends on.
depends=$(dpkg-deb -f "$deb" Depends)
while read -r lib; do
  owner=
  for path in "$lib" "/usr$lib" "$(readlink -f "$lib")"; do
    owner=$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || fail "no package holds $lib"
  [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
    fail "the command links to $lib of $owner, which Depends does not name: $depends"
done < <(ldd "$bin" | grep -oE '/[^ ]+\.so[^ ]*' | sort -u)

# An example, run from the unpacked root on a form of the user's.
mkdir "$tmp/work"
cp "$form" "$tmp/work/"
cd "$tmp/work"
status=0
env -i PATH=/usr/bin:/bin HOME="$tmp" "$bin" run --check --diff "$tmp/root/usr/share/quilmark/examples/accelerators.qmk" \
  "$(basename "$form")" >out 2>err || status=$?
[ "$status" -eq 4 ] || fail "run --check ended with $status, not 4: $(cat err)"
grep -qF '+      Caption         =   "&Print"' out || fail "the diff lacks the new caption: $(cat out)"
echo "$(basename "$deb") ($depends) runs from a scratch root"
