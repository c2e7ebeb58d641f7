#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses the command from there, in a
# folder outside the checkout with a bare environment: what it needs must come
# with the install.  Usage: install_test.sh BUILD_DIR FORM
set -euo pipefail
build=$1
form=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qm-install.XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/quilmark share/doc/quilmark/language.md share/doc/quilmark/version-defaults.md \
  share/doc/quilmark/runner.md share/quilmark/examples/accelerators.qmk share/man/man1/quilmark.1 \
  share/bash-completion/completions/quilmark share/zsh/vendor-completions/_quilmark; do
  [ -f "$prefix/$f" ] || fail "the install has no $f"
done
[ -x "$prefix/bin/quilmark" ] || fail "bin/quilmark is not executable"
if command -v man >/dev/null; then
  [ "$(MANPATH="$prefix/share/man" man -w quilmark)" = "$prefix/share/man/man1/quilmark.1" ] ||
    fail "man does not find quilmark(1) in the prefix"
fi

mkdir "$tmp/work" "$tmp/home"
cp "$form" "$tmp/work/"
cd "$tmp/work"
run() { env -i PATH=/usr/bin:/bin HOME="$tmp/home" "$prefix/bin/quilmark" "$@"; }

# An example from the install, on a form of the user's.
status=0
run run --check --diff "$prefix/share/quilmark/examples/accelerators.qmk" "$(basename "$form")" >out 2>err || status=$?
[ "$status" -eq 4 ] || fail "run --check ended with $status, not 4: $(cat err)"
grep -qF '+      Caption         =   "&Cancel"' out || fail "the diff lacks the new caption: $(cat out)"
grep -qF 'has no access key' out || fail "the example's messages are missing: $(cat out)"

# The designer's page and its help from the install alone.
if command -v curl >/dev/null; then
  run --port 0 </dev/null >page.out 2>page.err &
  server=$!
  url=
  for _ in $(seq 1 100); do
    url=$(sed -n 's/^Quilmark is ready at //p' page.out)
    [ -n "$url" ] && break
    kill -0 "$server" 2>/dev/null || fail "the page did not start: $(cat page.err)"
    sleep 0.1
  done
  [ -n "$url" ] || fail "the page gave no address"
  help=${url/\/\?/\/help?}
  curl -sf "$help" >help.html || fail "GET $help failed"
  grep -q 'Option Compare' help.html || fail "the help page lacks the language reference"
  curl -sf "$url" >page.html || fail "GET $url failed"
  grep -qi '<html' page.html || fail "the page is not HTML"
  kill "$server"
  for _ in $(seq 1 50); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$server" 2>/dev/null && fail "the page did not end on SIGTERM"
  server=
fi
echo "installed into $prefix and ran from there"
