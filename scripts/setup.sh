#!/usr/bin/env bash
# Installs every Debian package that building and testing Varnell needs.
# Idempotent: packages already present are left alone. Run as root, or with sudo available.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build ccache pkg-config git python3
  clang-format clang-14 libclang-rt-14-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsodium-dev libssl-dev zlib1g-dev libsqlite3-dev sqlite3
  libngtcp2-dev libngtcp2-crypto-gnutls-dev libgnutls28-dev
  libicu-dev libpcap-dev libbrotli-dev libminizip-dev zip unzip chromium
  libcurl4-openssl-dev espeak-ng libespeak-ng-dev libmp3lame-dev minisign openssl libboost-dev
  libopus-dev libmpg123-dev libsoxr-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libnotify-dev
  xvfb xauth openbox libxtst-dev dbus-x11 x11-utils
)
# Node 18.19 or later builds the web interface; one already installed (Debian's or another)
# is kept, else Debian's nodejs and npm come with the rest.
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number);process.exit(a>18||(a===18&&b>=19)?0:1)' 2>/dev/null ||
   ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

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

# The web interface's packages, exactly as the lock file pins them; again only when the lock
# changed since the last install (npm keeps its own copy of it in node_modules).
web="$(cd "$(dirname "$0")/.." && pwd)/web"
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.package-lock.json.installed" 2>/dev/null; then
  (cd "$web" && npm ci --no-audit --no-fund)
  cp "$web/package-lock.json" "$web/node_modules/.package-lock.json.installed"
fi
