#!/usr/bin/env bash
# Screenshots of the screens: the system-card screen (with and without an encoder), the
# controller list and its dialog, the predefined-permission list and its dialog, the
# card-issue dialog with a predefined and with an own permission, the card list, the blacklist, the
# card update station in the middle of a session, the
# import wizard (its column mapping and its check report), the
# operator list and the rights dialog, the log and its query, the options pages and the
# database maintenance, each from lumora-screens-demo on a throwaway database under Xvfb.
#
#   tools/screens-demo.sh [output folder]      (default: screenshots/ in the source tree)
#
# BUILD names the build folder (default build/); build the target lumora-screens-demo there.
# LUMORA_LANGUAGE=1 takes them in English; LUMORA_DEMO_SIZE=1024x768 on a small screen;
# LUMORA_DEMO_SCREENS="empacs empacs-own" takes only those.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
out=$(mkdir -p "${1:-$root/screenshots}" && cd "${1:-$root/screenshots}" && pwd)
demo=$build/bin/lumora-screens-demo
[ -x "$demo" ] || { echo "screens-demo.sh: $demo is missing; build the target lumora-screens-demo" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run LUMORA_DEMO=$demo LUMORA_SHOT_DIR=$out

xvfb-run -a -s "-screen 0 ${LUMORA_DEMO_SIZE:-1280x800}x24" bash -c '
  for screen in ${LUMORA_DEMO_SCREENS:-writer writer-noencoder control control-edit access acsitem empacs \
      empacs-own cards black black-lost station station-swap lost import-map import-report user user-power log log-query options options-view \
      options-emp datamg}; do
    "$LUMORA_DEMO" "$screen" &
    pid=$!
    # The station writes its cards through the simulated encoder (with its pauses) first.
    case $screen in station*) sleep 10 ;; *) sleep 3 ;; esac
    import -window root "$LUMORA_SHOT_DIR/screen-$screen.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
'
echo "screenshots in $out:"
ls "$out"/screen-*.png
