#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the application.
# Idempotent: does nothing (and prints nothing) when everything is present.
set -euo pipefail

BUILD_PKGS=(cmake g++ ninja-build pkg-config ccache
  qtbase5-dev qtmultimedia5-dev libqt5serialport5-dev libqt5svg5-dev
  qttools5-dev qttools5-dev-tools libboost-context-dev libminizip-dev
  zlib1g-dev qtkeychain-qt5-dev libfontconfig-dev libpng-dev libacl1-dev libfuse3-dev)
RUN_PKGS=(xvfb xauth imagemagick fonts-noto-cjk qttranslations5-l10n openbox
  libqt5multimedia5-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good)
# fonts-dejavu-core: with fonts-noto-cjk, the fonts the picture tests draw with (tests/fixtures/fonts).
# fuse3: fusermount3, which mounts and unmounts the tests' pass-through FUSE file system.
# exfatprogs, exfat-fuse, dosfstools, fusefat, ntfs-3g: the USB stick's file systems the save tests
# make and mount (core/atomicfiledisks).
TEST_PKGS=(socat xdotool x11-utils xcompmgr pulseaudio dbus gnome-keyring python3 sox libsox-fmt-mp3 npm nodejs valgrind locales
  fonts-dejavu-core fuse3 exfatprogs exfat-fuse dosfstools fusefat ntfs-3g)
# The sanitizer build (QUORIN_SANITIZE=1): clang with its sanitizer runtimes, clang-query for checks.
SANITIZE_PKGS=()
[ "${QUORIN_SANITIZE:-0}" = 1 ] && SANITIZE_PKGS=(clang libclang-rt-14-dev clang-tools)

missing=()
for p in "${BUILD_PKGS[@]}" "${RUN_PKGS[@]}" "${TEST_PKGS[@]}" ${SANITIZE_PKGS[@]+"${SANITIZE_PKGS[@]}"}; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# npm and node may come from outside Debian on some machines; only install them when absent.
filtered=()
for p in "${missing[@]}"; do
  case "$p" in
    npm|nodejs) command -v "${p/nodejs/node}" >/dev/null 2>&1 && continue ;;
  esac
  filtered+=("$p")
done
[ ${#filtered[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${filtered[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${filtered[@]}" >/dev/null
