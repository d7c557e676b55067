#!/usr/bin/env bash
# Start-to-first-paint and idle memory of the launcher, against Chromium showing the same page
# as an app window (a peer web shell on the same work), each in its own private X server.
#   bench/shell/run.sh [build folder] [runs] [idle seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
runs=${2:-5}
idle=${3:-10}
# The launcher around the placeholder page, so that both programs show the same page.
exe="$build/src/shell/gtk/brisel-daredove-placeholder"
[[ -x "$exe" ]] || { echo "construis d'abord le launcher (make build)"; exit 1; }
command -v chromium > /dev/null || { echo "chromium manque (apt-get install chromium)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -o "$work/first_paint" "$here/first_paint.cpp" -lX11

# Profile folders of their own, outside the user's.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

read -r ours_ms ours_mib < <("$work/first_paint" "$runs" "$idle" "$exe")
read -r peer_ms peer_mib < <("$work/first_paint" "$runs" "$idle" chromium --no-sandbox \
    --disable-gpu --no-first-run --disable-background-networking --disable-component-update \
    --disable-sync --user-data-dir="$work/chromium" --window-size=1100,680 \
    --app="file://$top/src/shell/placeholder/index.html")

echo "start to first paint (median of $runs): launcher ${ours_ms} ms, chromium app ${peer_ms} ms," \
     "ratio $(awk "BEGIN{printf \"%.2f\", $ours_ms/$peer_ms}")"
echo "idle memory, all processes, PSS after ${idle} s: launcher ${ours_mib} MiB," \
     "chromium app ${peer_mib} MiB, ratio $(awk "BEGIN{printf \"%.2f\", $ours_mib/$peer_mib}")"
