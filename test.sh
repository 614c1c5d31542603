#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless: with GCC in build/, or, with
# QUORIN_SANITIZE=1, with clang, AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/.
# Arguments go to ctest (for example -R blocks/).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh
if [ "${QUORIN_SANITIZE:-0}" = 1 ]; then
  cd "${QUORIN_BUILD_DIR:-build-asan}"
else
  cd "${QUORIN_BUILD_DIR:-build}"
fi
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j"$(nproc)" "$@"
