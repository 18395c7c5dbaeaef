#!/usr/bin/env bash
# The first command: installs what is needed, builds Corvane, starts a simulated receiver on a
# loopback address, prepares a work folder whose Corvane.ini points at it, and opens Corvane
# there. Closing Corvane stops the simulator; the folders stay for a look afterwards.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/install-deps.sh
bash tools/build.sh build

app="$top/build/app/corvane"
if [ ! -x "$app" ]; then
  echo "run.sh: $app was not built" >&2
  exit 1
fi

sim="$top/tools/receiver-sim/receiver-sim"
demo=$(mktemp -d "${TMPDIR:-/tmp}/corvane-demo.XXXXXX")
/usr/bin/python3 "$sim" start --dir "$demo/receiver"
trap '/usr/bin/python3 "$sim" stop --dir "$demo/receiver" >/dev/null || true' EXIT

# Corvane.ini: the six keys, one name=value line each, ended by CR LF.
mkdir -p "$demo/work"
cp "$demo/receiver/receiver.ini" "$demo/work/Corvane.ini"
echo "Work folder: $demo/work   Simulated receiver's files: $demo/receiver/root"

"$app" --work-folder "$demo/work" "$@"
