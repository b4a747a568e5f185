#!/usr/bin/env bash
# Installs the Debian packages the build needs (idempotent), then configures and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  libasound2-dev
  libavcodec-dev libavutil-dev libswresample-dev
  libzip-dev libcurl4-openssl-dev libcrypt-dev libcomedi-dev
  libgtest-dev libgmock-dev libsndfile1-dev libbenchmark-dev
  ffmpeg unrtf samba-common-bin
  fonts-liberation2
  tzdata
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [[ "${CORVANE_SETUP_ONLY:-0}" == 1 ]]; then exit 0; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
cmake --build build
