#!/usr/bin/env bash
# Installs every Debian package the engine, its tests and its benchmarks need.
# Idempotent and non-interactive; uses sudo only when not run as root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  xvfb xauth mesa-utils libgl1-mesa-dri xdotool
  libsdl2-dev libglew-dev nlohmann-json3-dev liblua5.3-dev libfreetype-dev libsoil-dev
  libassimp-dev libtbb-dev libsndfile1-dev libglm-dev libstb-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libbullet-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
