#!/usr/bin/env bash
# Screenshots of the appearance editors and of a dark style set: every page of the style
# editor (with the dark set current), the toolbar dialog, and the main window before and
# after the dark set (tests/data/DarkStype.ini) is chosen.
#
#   tools/style-demo.sh [output folder]      (default: screenshots/ in the source tree)
#
# BUILD names the build folder (default build/); build lumora and lumora-style-demo there.
# LUMORA_LANGUAGE=1 takes them in English; LUMORA_DEMO_SIZE=1024x768 on a small screen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
out=$(mkdir -p "${1:-$root/screenshots}" && cd "${1:-$root/screenshots}" && pwd)
bin=$build/bin
for f in lumora lumora-initdb lumora-style-demo libEncodra.so libEncodraSim.so; do
  [ -e "$bin/$f" ] || { echo "style-demo.sh: $bin/$f is missing; build the default preset" >&2; exit 1; }
done
dark=$root/tests/data/DarkStype.ini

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
BeforeAutoLogin=1
INI
if [ -n "${LUMORA_LANGUAGE:-}" ]; then
  mkdir -p "$prog/icLanguage"
  sed "s/^DefaultLang=.*/DefaultLang=$LUMORA_LANGUAGE/" \
    "$root/app/core/languages/icLanguage/LanguageConfig.ini" > "$prog/icLanguage/LanguageConfig.ini"
fi

export XDG_RUNTIME_DIR=$work/run LUMORA_SHOT_DIR=$out LUMORA_PROG=$prog LUMORA_DARK=$dark
export LUMORA_STYLE_DEMO=$bin/lumora-style-demo
xvfb-run -a -s "-screen 0 ${LUMORA_DEMO_SIZE:-1280x800}x24" bash -c '
  shot() { # name, command...
    local name=$1; shift
    "$@" & local pid=$!
    sleep "${WAIT:-3}"
    import -window root "$LUMORA_SHOT_DIR/$name.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  }
  main() { LD_PRELOAD="$LUMORA_PROG/libEncodraSim.so" ENCODRA_SIM_DEMO=1 exec "$LUMORA_PROG/lumora"; }
  WAIT=6 shot style-main-before main
  # Choosing the dark set: a second set in the list, made current.
  mkdir -p "$LUMORA_PROG/icConfig/Stype/Stype1"
  cp "$LUMORA_DARK" "$LUMORA_PROG/icConfig/Stype/Stype1/Stype.ini"
  printf "[DefaultSType]\nDefaultSType=1\n[Stype]\n0=默认\n1=深色\n" > "$LUMORA_PROG/icConfig/StypeConfig.ini"
  WAIT=6 shot style-main-dark main
  for page in $(seq 0 12); do
    shot "style-editor-$page" "$LUMORA_STYLE_DEMO" editor "$page" "$LUMORA_DARK"
  done
  shot style-editor-light "$LUMORA_STYLE_DEMO" editor 12
  shot style-toolbar "$LUMORA_STYLE_DEMO" toolbar
'
echo "screenshots in $out:"
ls "$out"/style-*.png
