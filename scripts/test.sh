#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize: the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/. The browser
# tests (tests/browser/) run after the suite on the plain build; screenshots of
# each state they reach are kept in build/browser-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ "${1:-}" = "--sanitize" ]; then
  export BUILD_DIR=build-asan
  scripts/build.sh -DQM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
  export BUILD_DIR=build
  scripts/build.sh
fi
cd "$BUILD_DIR"
ctest --output-on-failure -j "${JOBS:-$(nproc)}"
if [ "${1:-}" != "--sanitize" ]; then
  cd ..
  BUILD_DIR="$BUILD_DIR" tests/browser/run.sh
fi
