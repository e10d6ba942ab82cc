#!/usr/bin/env bash
# Installs every Debian package Lumora needs to build, run and test. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config git
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  libhidapi-dev libjpeg62-turbo-dev libsodium-dev
  libxlsxwriter-dev libzip-dev libexpat1-dev libsqlite3-dev
  unixodbc-dev tdsodbc
  postgresql
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-translations-l10n
  xvfb xauth imagemagick fonts-wqy-microhei
  dpkg-dev fakeroot lintian desktop-file-utils appstream file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi

# The encoder's hidraw node is root-only without this rule; it lets the logged-in user open it.
rule=$(dirname "$0")/../packaging/60-lumora-encoder.rules
target=/etc/udev/rules.d/60-lumora-encoder.rules
if ! cmp -s "$rule" "$target" 2>/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" install -D -m 0644 "$rule" "$target"
  echo "setup: installed $target"
  if command -v udevadm >/dev/null; then
    "${sudo_cmd[@]}" udevadm control --reload-rules 2>/dev/null &&
      "${sudo_cmd[@]}" udevadm trigger --subsystem-match=hidraw 2>/dev/null || true
  fi
fi
