#!/usr/bin/env bash
# The memory of the window process and of WebKit's web process while gone pages' calls wait:
# the status flood test variant's "reloads" mode, 500 reloads of the page, each page leaving 4
# catalogue calls that never get an answer (a content server on loopback that never accepts, a
# name server that never answers). Samples the resident memory (VmRSS) of both processes every
# second and prints, for each, the figure once the window has settled (before the first page's
# calls), the highest seen, and the figure 10 s after the last reload; then the page's report
# (the time the last page's status took).
#   bench/shell/reload_memory.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
variant="$build/tests/brisel-daredove-status-flood"
[[ -x "$variant" ]] || { echo "construis d'abord les variantes de test (make build)"; exit 1; }

work=$(mktemp -d)
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done; rm -rf "$work"' EXIT

# A listener that never accepts, and a name server that takes every query and answers none.
python3 - "$work/ports" <<'PY' &
import socket, sys, time
peer = socket.socket(); peer.bind(("127.0.0.1", 0)); peer.listen(1)
dns = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); dns.bind(("127.0.0.1", 0))
with open(sys.argv[1] + ".part", "w") as out:
    out.write(f"{peer.getsockname()[1]} {dns.getsockname()[1]}\n")
import os; os.rename(sys.argv[1] + ".part", sys.argv[1])
while True:
    dns.recvfrom(4096)
PY
pids+=($!)
while [[ ! -f "$work/ports" ]]; do sleep 0.1; done
read -r peer_port dns_port < "$work/ports"

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
while [[ ! -s "$work/display" ]]; do sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

mkdir -p "$work/home" && mkdir -m 700 "$work/run"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
unset BRISEL_MANIFEST_DIR http_proxy https_proxy HTTPS_PROXY all_proxy ALL_PROXY
export DAREDOVE_TEST_SILENT_PEER="127.0.0.1:$peer_port"
export DAREDOVE_TEST_NAME_SERVER="127.0.0.1:$dns_port"
export DAREDOVE_TEST_FLOOD_MODE=reloads BRISEL_SITE_URL="http://127.0.0.1:$peer_port"
dbus-run-session -- "$variant" > "$work/app.log" 2>&1 &
pids+=($!)

rss() { awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$1/status" 2> /dev/null || echo 0; }
window_pid() { pgrep -n -f "^$variant" || true; }
web_pid() { pgrep -n -P "$1" WebKitWebProces || true; }

window=""
for _ in $(seq 1 600); do
    window=$(window_pid)
    [[ -n "$window" ]] && grep -q "status flood: settled" "$work/app.log" && break
    sleep 0.1
done
[[ -n "$window" ]] || { echo "la variante n'a pas démarré"; cat "$work/app.log"; exit 1; }
sleep 1
web=$(web_pid "$window")
window_start=$(rss "$window") web_start=$(rss "$web")
window_peak=$window_start web_peak=$web_start
started=$(date +%s)
until grep -q 'status flood: {' "$work/app.log"; do
    web=$(web_pid "$window")
    now_window=$(rss "$window") now_web=$(rss "$web")
    (( now_window > window_peak )) && window_peak=$now_window
    (( now_web > web_peak )) && web_peak=$now_web
    (( $(date +%s) - started > 1800 )) && { echo "pas de rapport après 30 min"; exit 1; }
    sleep 1
done
web=$(web_pid "$window")
echo "reloads: $(( $(date +%s) - started )) s"
echo "window process: start $window_start MB, peak $window_peak MB, end $(rss "$window") MB"
echo "web process:    start $web_start MB, peak $web_peak MB, end $(rss "$web") MB"
grep 'status flood: {' "$work/app.log"
