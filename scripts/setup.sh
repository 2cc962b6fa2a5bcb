#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Velmor needs.
# Idempotent; prints nothing when everything is already there.
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ pkg-config ccache git
  clang libclang-rt-dev
  qt6-base-dev qt6-httpserver-dev qt6-websockets-dev qt6-image-formats-plugins qt6-multimedia-dev
  qt6-translations-l10n
  libqt6sql6-odbc libqt6sql6-mysql unixodbc unixodbc-dev odbc-mariadb mariadb-server-core mariadb-client-core
  nlohmann-json3-dev libssl-dev libcurl4-openssl-dev libxlsxwriter-dev
  xvfb xauth fonts-dejavu-core iputils-ping iproute2 procps poppler-utils
  python3 python3-aiosmtpd openssl python3-gi gir1.2-gst-rtsp-server-1.0
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO=(sudo)
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
