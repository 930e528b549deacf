#!/usr/bin/env bash
# Installs everything Halovane needs to build, run and test, with apt-get.
# Idempotent: packages already present are not touched, and apt-get update runs
# only when something is missing.
set -euo pipefail

BUILD_PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qt6-l10n-tools qt6-translations-l10n
  libxcb1-dev libxcb-shm0-dev libxcb-image0-dev libxcb-keysyms1-dev libxcb-randr0-dev
  libxcb-render0-dev
  libxcb-xtest0-dev libxkbcommon-dev
  libpulse-dev libkissfft-dev
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libavahi-client-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  librsvg2-bin dpkg-dev file
)
TEST_PKGS=(
  xvfb xauth x11-utils x11-xserver-utils xdotool trayer openbox imagemagick fonts-noto-cjk
  pulseaudio pulseaudio-utils sox python3 openssl iproute2 procps ola
  desktop-file-utils appstream strace
  avahi-daemon avahi-utils dbus-daemon
  sway swaybg grim xdg-desktop-portal xdg-desktop-portal-wlr pipewire-bin wireplumber dbus-bin libpipewire-0.3-dev qt6-wayland
)

missing=()
for p in "${BUILD_PKGS[@]}" "${TEST_PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
