#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Webzell needs.
# Only what is missing is installed, so a second run costs a dpkg query.
set -euo pipefail

PACKAGES=(
  # toolchain and build tools
  g++ cmake ninja-build ccache pkg-config git python3
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6opengl6-dev qt6-svg-dev
  qt6-webchannel-dev qt6-qpa-plugins libgl-dev
  libmozjs-102-dev
  libboost-all-dev
  libxerces-c-dev libxalan-c-dev
  libicu-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev libminizip-dev
  libpng-dev libjpeg-dev libexpat1-dev rapidjson-dev
  gsoap libgsoap-dev
  # fonts for offscreen rendering tests
  fonts-dejavu-core
  # real-world HTML pages that the parser round-trip tests read (never copied into the tree)
  libxml2-doc git-doc
  # the HTML parser that the parser benchmark compares against
  libxml2-dev
  # tools the download and archive tests drive; the mail hand-off at run time
  openssl zip xdg-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
