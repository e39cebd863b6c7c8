#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and `make run` need.
# As root it runs apt-get itself; otherwise it prints the exact command to run.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libjsoncpp-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  dbus dbus-bin libglib2.0-bin systemd xvfb xauth
  fonts-noto-core fonts-noto-cjk
  libx11-dev libxext-dev libxtst-dev
  libdbus-1-dev libglib2.0-dev
  libasound2-dev
  libpulse-dev pulseaudio pulseaudio-utils
  desktop-file-utils appstream
)
# The headset equaliser (a PipeWire filter chain): the headers, the client library with its
# modules and configuration, and the daemon the equaliser's test starts. Without their
# recommendations: no session manager or PulseAudio replacement is wanted here.
PIPEWIRE_PACKAGES=(
  libpipewire-0.3-dev libpipewire-0.3-common libpipewire-0.3-modules libspa-0.2-modules
  pipewire-bin
)

missing_of() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$p"
    fi
  done
}
mapfile -t missing < <(missing_of "${PACKAGES[@]}")
mapfile -t missing_pw < <(missing_of "${PIPEWIRE_PACKAGES[@]}")

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_pw[@]} -eq 0 ]; then
  exit 0
fi

install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq)
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]} ${missing_pw[*]}"
  apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    "${install[@]}" "${missing[@]}"
  fi
  if [ ${#missing_pw[@]} -gt 0 ]; then
    "${install[@]}" --no-install-recommends "${missing_pw[@]}"
  fi
else
  echo "Missing packages: ${missing[*]} ${missing_pw[*]}"
  echo "Run as root:"
  [ ${#missing[@]} -eq 0 ] ||
    echo "  sudo sh -c 'apt-get update && apt-get install -y ${missing[*]}'"
  [ ${#missing_pw[@]} -eq 0 ] ||
    echo "  sudo apt-get install -y --no-install-recommends ${missing_pw[*]}"
  exit 1
fi
