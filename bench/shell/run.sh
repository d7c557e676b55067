#!/usr/bin/env bash
# Start-to-first-paint and idle memory of the launcher, against two peers showing the same page,
# each in its own private X server: the least WebKitGTK program (`minimal_webkit.c`, the floor of
# the web engine the launcher is built on) and Chromium as an app window (a peer web shell):
#  - the placeholder page (the shell alone);
#  - the real page's first screen, onboarding for a fresh home: the launcher with its back end,
#    the peers with the same built page over the page tests' fake bridge, served from loopback.
#   bench/shell/run.sh [build folder] [runs] [idle seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
runs=${2:-5}
idle=${3:-10}
placeholder="$build/src/shell/gtk/brisel-daredove-placeholder"
launcher="$build/src/shell/gtk/brisel-daredove"
page_test="$build/frontend/page-test-dist"
for exe in "$placeholder" "$launcher"; do
    [[ -x "$exe" ]] || { echo "construis d'abord le launcher (make build)"; exit 1; }
done
[[ -f "$page_test/index.html" ]] || { echo "construis d'abord la page de test (make build)"; exit 1; }
command -v chromium > /dev/null || { echo "chromium manque (apt-get install chromium)"; exit 1; }

work=$(mktemp -d)
server=""
trap '[[ -n "$server" ]] && kill "$server"; rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -o "$work/first_paint" "$here/first_paint.cpp" -lX11
# shellcheck disable=SC2046 # pkg-config prints separate words
cc -O2 -o "$work/minimal_webkit" "$here/minimal_webkit.c" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)

# Profile folders of their own, outside the user's; the catalogue from an empty local folder, so
# that the launcher looks nothing up on the network.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" BRISEL_MANIFEST_DIR="$work/catalogue"
mkdir -p "$HOME" "$BRISEL_MANIFEST_DIR" && mkdir -m 700 "$XDG_RUNTIME_DIR"

# A basic password store: with the private session bus, Chromium would otherwise wait on the
# keyring's "new keyring" prompt and never draw the page; no translation bubble over the French page.
chromium_app() {
    "$work/first_paint" "$runs" "$idle" "$1" chromium --no-sandbox --disable-gpu --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --password-store=basic --lang=fr --disable-features=Translate \
        --user-data-dir="$work/chromium" --window-size=1100,680 --app="$2"
}

minimal_webkit() {
    "$work/first_paint" "$runs" "$idle" "$1" "$work/minimal_webkit" "$2"
}

ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }

# report <page> <launcher ms> <MiB> <minimal WebKitGTK ms> <MiB> <chromium ms> <MiB>
report() {
    echo "$1: start to first paint (median of $runs): launcher $2 ms, minimal WebKitGTK $4 ms," \
         "chromium app $6 ms; ratios $(ratio "$2" "$4") and $(ratio "$2" "$6")"
    echo "$1: idle memory, all processes, PSS after ${idle} s: launcher $3 MiB," \
         "minimal WebKitGTK $5 MiB, chromium app $7 MiB; ratios $(ratio "$3" "$5") and $(ratio "$3" "$7")"
}

placeholder_look="14121c:50"
read -r ours_ms ours_mib < <("$work/first_paint" "$runs" "$idle" "$placeholder_look" "$placeholder")
read -r floor_ms floor_mib < <(minimal_webkit "$placeholder_look" "file://$top/src/shell/placeholder/index.html")
read -r peer_ms peer_mib < <(chromium_app "$placeholder_look" "file://$top/src/shell/placeholder/index.html")
report "placeholder" "$ours_ms" "$ours_mib" "$floor_ms" "$floor_mib" "$peer_ms" "$peer_mib"

# The real page's first screen is drawn once the title bar (#100e0b) and the onboarding card
# (#1c1914) are both there. The fake bridge answers as the back end does for a fresh home.
cp -r "$page_test" "$work/page"
python3 - "$top/frontend/test-support/settings.json" "$work/page/index.html" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
scenario = {
    "get_stored": {"value": {"settings": settings, "accounts": [], "activeAccount": None, "onboarded": False,
                             "disabledPersonalMods": [], "recentServers": []}},
    "system_info": {"value": {"totalMemoryGb": 16, "autoMemoryGb": 6, "java": None, "daredove": "0.3.0", "store": False}},
    "list_skins": {"value": {"library": [], "defaults": []}},
}
page = open(sys.argv[2]).read()
page = page.replace("<head>", "<head><script>window.pageScenario = %s;</script>" % json.dumps(scenario), 1)
open(sys.argv[2], "w").write(page)
PY
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$work/page" "$port" > /dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
    python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2> /dev/null && break
    sleep 0.1
done

page_look="100e0b:5,1c1914:1"
read -r ours_ms ours_mib < <("$work/first_paint" "$runs" "$idle" "$page_look" "$launcher")
read -r floor_ms floor_mib < <(minimal_webkit "$page_look" "http://127.0.0.1:$port/")
read -r peer_ms peer_mib < <(chromium_app "$page_look" "http://127.0.0.1:$port/")
report "real page" "$ours_ms" "$ours_mib" "$floor_ms" "$floor_mib" "$peer_ms" "$peer_mib"
