#!/usr/bin/env bash
# Starts Lumora under Xvfb on a fresh program folder (new local database, the encoder
# simulator preloaded, automatic login after a short countdown) and saves screenshots of
# the login window and the main window, then of every screen and dialog built so far
# (tools/screens-demo.sh).
#
#   tools/screenshots.sh [output folder]      (default: screenshots/ in the source tree)
#
# BUILD names the build folder (default build/); the program must be built there.
# LUMORA_LANGUAGE=1 takes them in English; LUMORA_DEMO_SIZE=1024x768 on a small screen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
out=$(mkdir -p "${1:-$root/screenshots}" && cd "${1:-$root/screenshots}" && pwd)
bin=$build/bin
for f in lumora lumora-initdb libEncodra.so libEncodraSim.so; do
  [ -e "$bin/$f" ] || { echo "screenshots.sh: $bin/$f is missing; build the default preset" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prog=$work/program
mkdir -p "$prog" "$work/run"
chmod 700 "$work/run"
cp -P "$bin"/lumora "$bin"/libEncodra.so* "$bin"/libEncodraSim.so "$prog"/
"$bin/lumora-initdb" "$prog/OrvoData.db" >/dev/null
cat > "$prog/Config.ini" <<'INI'
[CLIENT]
SoftwareName=Lumora 门禁管理系统
[RUNCONFIG]
LastLoginUser=admin
AutoLogin=1
BeforeAutoLogin=4
INI

# LUMORA_LANGUAGE=1 starts the program in English (index in the shipped language list).
if [ -n "${LUMORA_LANGUAGE:-}" ]; then
  mkdir -p "$prog/icLanguage"
  sed "s/^DefaultLang=.*/DefaultLang=$LUMORA_LANGUAGE/" \
    "$root/app/core/languages/icLanguage/LanguageConfig.ini" > "$prog/icLanguage/LanguageConfig.ini"
fi

export XDG_RUNTIME_DIR=$work/run
export LUMORA_SHOT_DIR=$out LUMORA_PROG=$prog
xvfb-run -a -s "-screen 0 ${LUMORA_DEMO_SIZE:-1280x800}x24" bash -c '
  LD_PRELOAD="$LUMORA_PROG/libEncodraSim.so" ENCODRA_SIM_DEMO=1 "$LUMORA_PROG/lumora" &
  pid=$!
  sleep 2
  import -window root "$LUMORA_SHOT_DIR/login.png"
  sleep 6
  import -window root "$LUMORA_SHOT_DIR/main.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
'
echo "screenshots in $out: login.png main.png"
"$root/tools/screens-demo.sh" "$out"
