#!/usr/bin/env bash
# Installs what is needed, builds Corvane and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/install-deps.sh
bash tools/build.sh build
exec build/app/corvane "$@"
