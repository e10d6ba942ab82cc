#!/usr/bin/env bash
# Screenshots of the personnel editor (empty, filled from a card of each reader kind, a reader
# that is not connected) and of the reader settings dialog, from lumora-persons-demo under Xvfb.
#
#   tools/persons-demo.sh [output folder]      (default: screenshots/ in the source tree)
#
# BUILD names the build folder (default build/); build the target lumora-persons-demo there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
out=$(mkdir -p "${1:-$root/screenshots}" && cd "${1:-$root/screenshots}" && pwd)
demo=$build/bin/lumora-persons-demo
[ -x "$demo" ] || { echo "persons-demo.sh: $demo is missing; build the target lumora-persons-demo" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run LUMORA_DEMO=$demo LUMORA_SHOT_DIR=$out

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  for screen in empty card0 card1 card2 noreader reader; do
    "$LUMORA_DEMO" "$screen" &
    pid=$!
    sleep 3
    import -window root "$LUMORA_SHOT_DIR/person-$screen.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
'
echo "screenshots in $out:"
ls "$out"/person-*.png
