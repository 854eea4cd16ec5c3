#!/usr/bin/env bash
# Installs every Debian package that building and testing Varnell needs.
# Idempotent: packages already present are left alone. Run as root, or with sudo available.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build ccache pkg-config git python3
  clang-format clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsodium-dev libssl-dev zlib1g-dev libsqlite3-dev sqlite3
  libicu-dev libpcap-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
