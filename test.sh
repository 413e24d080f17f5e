#!/usr/bin/env bash
# Installs what is missing, builds Veldrune and runs every test; the GUI tests
# run under Xvfb (started here when no display is set).
#   VELDRUNE_SANITIZE=ON ./test.sh   runs the same suites in an ASan+UBSan build
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
veldrune_install_missing "${VELDRUNE_RUN_PACKAGES[@]}" "${VELDRUNE_TEST_PACKAGES[@]}"

sanitize=${VELDRUNE_SANITIZE:-OFF}
build_dir=${VELDRUNE_BUILD_DIR:-build}
if [ "$sanitize" = ON ]; then build_dir=${VELDRUNE_BUILD_DIR:-build-asan}; fi
werror=OFF
if [ "${CI:-}" = true ]; then werror=ON; fi

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELDRUNE_WERROR="$werror" -DVELDRUNE_SANITIZE="$sanitize"
cmake --build "$build_dir" -j"$(nproc)"

# Every GL test is a process of its own, on one server that must not reset
# between them; lib.sh's exit handler stops it after the tests.
if [ -z "${DISPLAY:-}" ]; then
  source tests/live/lib.sh
  live_start_xvfb
fi

if [ "$sanitize" = ON ]; then
  # Mesa and the X libraries keep allocations until exit; leaks are checked by
  # the tests that do not open a display.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
ctest --test-dir "$build_dir" --output-on-failure ${VELDRUNE_CTEST_ARGS:-}

# A driver without S3TC takes every level uncompressed, through the unpack
# state: the texture tests once more with the extension switched off in Mesa.
MESA_EXTENSION_OVERRIDE=-GL_EXT_texture_compression_s3tc \
  ctest --test-dir "$build_dir" --output-on-failure -R '^Texture(Pipeline|Library)Test\.'
