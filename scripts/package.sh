#!/usr/bin/env bash
# Builds the Debian package, quilmark_VERSION_amd64.deb, in a build folder of
# its own (build-package, or BUILD_DIR): a release build of the command alone,
# configured again each time so that the package's version is the commit's.
# Prints the package's path. Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || {
    echo "package: $tool is missing (apt-get install cmake dpkg-dev file)" >&2
    exit 2
  }
done
dir="${BUILD_DIR:-build-package}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF "$@" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}"
rm -f "$dir"/quilmark_*.deb
(cd "$dir" && cpack -G DEB -B "$PWD" >/dev/null)
ls "$PWD/$dir"/quilmark_*_amd64.deb
