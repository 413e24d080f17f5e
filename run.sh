#!/usr/bin/env bash
# Installs what is missing, builds Veldrune (Release) and runs the simulator
# from assets/, where its default texture lies. Arguments go to the program
# (GLUT's own options, such as -geometry 800x600+0+0).
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
veldrune_install_missing "${VELDRUNE_RUN_PACKAGES[@]}"

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVELDRUNE_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target veldrune

cd assets
exec ../build-release/app/veldrune "$@"
