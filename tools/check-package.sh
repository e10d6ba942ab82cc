#!/usr/bin/env bash
# Builds the Debian packages (tools/package.sh), runs lintian on them, unpacks the program
# package into a temporary root and starts it there offscreen with a fresh HOME: the user's
# data folder and the local database must be made there, the login window must come up, and
# nothing may be written beside the unpacked program.
#   tools/check-package.sh [build folder]      (the CTest "package" runs it)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
fail() { echo "check-package: $*" >&2; exit 1; }

"$src/tools/package.sh" "$build" >/dev/null
shopt -s nullglob
debs=("$build"/package/lumora_*.deb)
devs=("$build"/package/lumora-dev_*.deb)
((${#debs[@]} == 1 && ${#devs[@]} == 1)) || fail "expected one lumora and one lumora-dev package in $build/package"
deb=${debs[0]}

echo "== lintian"
lintian --fail-on error "$deb" "${devs[0]}" || fail "lintian reports errors"

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
root=$work/root
dpkg -x "$deb" "$root"
echo "== files in the package"
dpkg -c "$deb" | awk '{print $6}' | grep -v '/$'
for f in usr/bin/lumora usr/share/lumora/icLanguage/LanguageConfig.ini usr/share/lumora/ChinaReader/ICINIT.INI \
         usr/share/lumora/db/sqlite.sql usr/share/lumora/defaults/Config.ini \
         usr/share/applications/org.lumora.Lumora.desktop usr/share/icons/hicolor/scalable/apps/org.lumora.Lumora.svg \
         usr/share/metainfo/org.lumora.Lumora.metainfo.xml usr/lib/udev/rules.d/60-lumora-encoder.rules; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
desktop-file-validate "$root/usr/share/applications/org.lumora.Lumora.desktop" || fail "desktop entry"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/org.lumora.Lumora.metainfo.xml" \
  || fail "AppStream metadata"
libdir=$(dirname "$(find "$root/usr/lib" -name 'libEncodra.so.*' -print -quit)")

# The program runs as a user whose files are all under a fresh HOME.
home=$work/home
mkdir -p "$home" "$work/run" "$work/tmp"
chmod 700 "$work/run"
find "$root" -printf '%P %m %s %T@\n' | sort >"$work/before"
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" \
    QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LD_LIBRARY_PATH="$libdir" timeout 120 "$root/usr/bin/lumora" "$@"
}

echo "== lumora --version / --help"
version=$(run --version) || fail "--version failed"
[ "$version" = "lumora $(dpkg-deb -f "$deb" Version)" ] || fail "--version prints \"$version\", not the package version"
help=$(run --help) || fail "--help failed"
grep -q -- "--smoke-test" <<<"$help" || fail "--help does not list the options"

echo "== first start"
out=$(run --smoke-test) || fail "the unpacked program did not show its login window: $out"
echo "$out"
data=$home/.local/share/Lumora
[ -d "$data" ] || fail "no data folder $data"
[ "$(stat -c %a "$data")" = 700 ] || fail "the data folder is not owner-only"
[ -s "$data/OrvoData.db" ] || fail "no local database in $data"
[ "$(stat -c %a "$data/OrvoData.db")" = 600 ] || fail "the local database is not owner-only"
grep -q '^SoftwareName=Lumora ' "$data/Config.ini" || fail "the default Config.ini was not copied"
[ -f "$data/icLanguage/LanguageConfig.ini" ] || fail "no language files in $data"
echo "$out" | grep -q "data folder $data/" || fail "the program names another data folder"

echo "== second start keeps the user's files"
echo '; mine' >>"$data/Config.ini"
run --smoke-test >/dev/null || fail "the second start did not show its login window"
grep -q '^; mine' "$data/Config.ini" || fail "the second start replaced Config.ini"

find "$root" -printf '%P %m %s %T@\n' | sort >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "the program wrote beside the unpacked program"
echo "check-package: ok ($(basename "$deb"))"
