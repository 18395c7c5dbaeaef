#!/usr/bin/env bash
# Times downloads and uploads of one file through TIdFTP (ftp_transfer_bench) and through curl,
# side by side in one run, against the receiver simulator's vsftpd on loopback with every file
# in memory (tmpfs). The two alternate round by round, so that a busy machine slows both alike.
#
#   bench/ftp/compare-with-curl.sh [BUILD_DIR] [ROUNDS] [MIB]
#
# Needs root (the vsftpd variant of the simulator). Prints each round's times and the ratio
# ours / curl's; below 1 is faster than curl.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
rounds=${2:-5}
mib=${3:-1024}
bench=$build/bench/ftp/ftp_transfer_bench
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 2; }

dir=$(mktemp -d /dev/shm/corvane-ftp-bench-XXXXXX)
sim=$top/tools/receiver-sim/receiver-sim
cleanup() { "$sim" stop --dir "$dir/sim" >/dev/null 2>&1 || true; rm -rf "$dir"; }
trap cleanup EXIT
"$sim" start --dir "$dir/sim" --ftp vsftpd >"$dir/sim.txt"
value() { sed -n "s/^$1=//p" "$dir/sim.txt"; }
host=$(value address); port=$(value ftpport); user=$(value username); pass=$(value password)
root=$(value root)

head -c "$((mib * 1024 * 1024))" /dev/urandom >"$root/tmp/source.bin"
cp "$root/tmp/source.bin" "$dir/local.bin"
url="ftp://$host:$port"

seconds() { # command... -> elapsed seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

printf '%-5s %-4s %9s %9s %7s\n' round dir ours curl ratio
: >"$dir/times.txt"
for round in $(seq 1 "$rounds"); do
    ours=$(seconds "$bench" "$host" "$port" "$user" "$pass" get /tmp/source.bin "$dir/got.bin")
    cmp -s "$dir/got.bin" "$root/tmp/source.bin" || { echo "download differs" >&2; exit 1; }
    rm -f "$dir/got.bin"
    theirs=$(seconds curl -s -u "$user:$pass" -o "$dir/got.bin" "$url/tmp/source.bin")
    rm -f "$dir/got.bin"
    printf '%-5s %-4s %9.3f %9.3f %7s\n' "$round" get "$ours" "$theirs" "$(ratio "$ours" "$theirs")" |
        tee -a "$dir/times.txt"

    ours=$(seconds "$bench" "$host" "$port" "$user" "$pass" put "$dir/local.bin" /tmp/up.bin)
    cmp -s "$dir/local.bin" "$root/tmp/up.bin" || { echo "upload differs" >&2; exit 1; }
    rm -f "$root/tmp/up.bin"
    theirs=$(seconds curl -s -u "$user:$pass" -T "$dir/local.bin" "$url/tmp/up.bin")
    rm -f "$root/tmp/up.bin"
    printf '%-5s %-4s %9.3f %9.3f %7s\n' "$round" put "$ours" "$theirs" "$(ratio "$ours" "$theirs")" |
        tee -a "$dir/times.txt"
done
# The fastest of each side, and the median of the round ratios: the least disturbed figures.
python3 - "$dir/times.txt" <<'SUMMARY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
for kind in ("get", "put"):
    ours = [float(r[2]) for r in rows if r[1] == kind]
    curl = [float(r[3]) for r in rows if r[1] == kind]
    ratios = [float(r[4]) for r in rows if r[1] == kind]
    print("%s: fastest ours %.3f s, fastest curl %.3f s, ratio of fastest %.3f; round ratios "
          "%.3f to %.3f, median %.3f" % (kind, min(ours), min(curl), min(ours) / min(curl),
                                         min(ratios), max(ratios), statistics.median(ratios)))
SUMMARY
# The last run of each kind also tells the peak memory of the process.
"$bench" "$host" "$port" "$user" "$pass" get /tmp/source.bin "$dir/got.bin"
"$bench" "$host" "$port" "$user" "$pass" put "$dir/local.bin" /tmp/up.bin
