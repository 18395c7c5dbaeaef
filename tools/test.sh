#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the full build first, then the
# library tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/install-deps.sh
jobs=$(( $(nproc) + 1 ))

bash tools/build.sh build
(cd build && ctest --output-on-failure --parallel "$jobs" --timeout 600)

bash tools/build.sh build-sanitize -DCORVANE_SANITIZE=ON -DCORVANE_GUI=OFF -DCORVANE_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure --parallel "$jobs" --timeout 600 -L lib)
