#!/usr/bin/env bash
# Builds the Debian packages of Lumora with CPack: lumora_<version>_<arch>.deb (the program,
# its two libraries, resources, desktop entry and the encoder's udev rule) and
# lumora-dev_<version>_<arch>.deb (the libraries' headers), into <build folder>/package/.
#   tools/package.sh [build folder]      (default: build, the default preset)
# Install with: apt install ./build/package/lumora_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ "$build" != build ] || cmake --preset default >/dev/null
cmake --build "$build" --target lumora Encodra Vantid lumora_package_docs
rm -f "$build"/package/*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >cpack.log 2>&1) || {
  cat "$build/cpack.log" >&2; echo "package.sh: cpack failed" >&2; exit 1; }
ls "$build"/package/*.deb
