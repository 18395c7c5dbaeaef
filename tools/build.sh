#!/usr/bin/env bash
# Configures and builds one build tree: tools/build.sh [BUILD_DIR] [extra cmake options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build}
shift || true
# Warnings are errors for developers and CI; a later option on the command line wins.
cmake -S "$top" -B "$dir" -G Ninja -DCORVANE_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
