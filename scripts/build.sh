#!/usr/bin/env bash
# Configures (once) and builds incrementally. BUILD_DIR and extra cmake options may be given.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
fi
cmake --build "$dir" -j "${JOBS:-$(nproc)}"
