#!/usr/bin/env bash
# Runs the browser tests: the page of the built quilmark in Debian's chromium,
# driven by playwright-core with node's test runner. Installs what is missing
# (node and npm, chromium, the pinned node packages) the way scripts/setup.sh
# does, so a fresh machine needs nothing else. BUILD_DIR names the build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "$root/${BUILD_DIR:-build}" && pwd)"
missing=()
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
command -v chromium >/dev/null 2>&1 || command -v chromium-browser >/dev/null 2>&1 || missing+=(chromium)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "browser tests: installing ${missing[*]}" >&2
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
cd "$here"
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error </dev/null
fi
export QM_BINARY="$build/src/app/quilmark"
export QM_BROWSER_ARTIFACTS="$build/browser-artifacts"
rm -rf "$QM_BROWSER_ARTIFACTS"
mkdir -p "$QM_BROWSER_ARTIFACTS"
# One test file at a time: each starts its own quilmark and shares one chromium.
node --test --test-concurrency=1 --test-timeout=600000 ./*.test.mjs </dev/null
