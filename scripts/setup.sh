#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, when they are missing.
# Debian 12; run as root, or as a user who may use sudo.
set -euo pipefail

packages=(cmake ninja-build ccache gcc g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-svg-dev
          qt6-qpa-plugins xvfb xauth openbox x11-apps x11-utils imagemagick xdotool
          fonts-liberation2 fonts-dejavu-core fonts-urw-base35 dpkg-dev file clang libclang-rt-14-dev clang-format shellcheck tmux
          libqt6sql6-sqlite libqt6sql6-psql postgresql postgresql-common libxml2-utils)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
