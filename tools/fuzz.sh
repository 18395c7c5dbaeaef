#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while:
#     tools/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
# Findings land in build-fuzz/findings/<target>/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-60}
bash tools/build.sh build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCORVANE_FUZZ=ON -DCORVANE_GUI=OFF -DCORVANE_BENCH=OFF
for target in $(find build-fuzz/fuzz -type f -name 'fuzz_*' -perm -u+x | sort); do
  name=$(basename "$target")
  mkdir -p "build-fuzz/findings/$name" "build-fuzz/corpus/$name"
  echo "== $name"
  "$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$name/" "build-fuzz/corpus/$name" 2>&1 | tail -3
done
