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

xvfb_pid=
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  exec {fd}<> <(:)
  # Every GL test is a process of its own; without -noreset the server resets
  # as each one leaves and may refuse the next one meanwhile.
  Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 10 -u "$fd" display_number
  export DISPLAY=":$display_number"
fi

if [ "$sanitize" = ON ]; then
  # Mesa and the X libraries keep allocations until exit; leaks are checked by
  # the tests that do not open a display.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
ctest --test-dir "$build_dir" --output-on-failure ${VELDRUNE_CTEST_ARGS:-}
