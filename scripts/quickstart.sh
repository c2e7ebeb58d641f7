#!/usr/bin/env bash
# Sets up, builds, and runs an example script on the built-in sample project.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -f examples/list_controls.qmk ]; then
  build/src/app/quilmark run examples/list_controls.qmk
else
  build/src/app/quilmark --version
fi
