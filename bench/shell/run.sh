#!/usr/bin/env bash
# Start-to-first-paint and idle memory of the launcher, against peers showing the same page,
# each run in a private X server and session bus of its own: the least WebKitGTK program
# (`minimal_webkit.c`, the floor of the web engine the launcher is built on), the same program
# reading the page over a scheme of its own as the launcher reads its embedded page (what that
# way in costs the engine itself), and Chromium as an app window (a peer web shell):
#  - the placeholder page (the shell alone);
#  - the real page's first screen, onboarding for a fresh home: the launcher with its back end,
#    the peers with the same built page over the page tests' fake bridge, served from loopback
#    (or from its folder, over the scheme).
# Every run has a fresh home (what a new player's first start costs), and each round runs every
# contender once, in an order turned by one every round; each round prints its own ratios.
#   bench/shell/run.sh [build folder] [rounds] [idle seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
rounds=${2:-5}
idle=${3:-10}
placeholder="$build/src/gtk/brisel-daredove-placeholder"
launcher="$build/src/gtk/brisel-daredove"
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
mkdir -p "$work/catalogue"

# A fresh profile, outside the user's, for one run; the catalogue from an empty local folder, so
# that the launcher looks nothing up on the network.
fresh_home() {
    local home="$work/homes/$1"
    mkdir -p "$home/home" && mkdir -m 700 "$home/run"
    export HOME="$home/home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config"
    export XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" BRISEL_MANIFEST_DIR="$work/catalogue"
    profile="$home/chromium"
}

# One run of a contender in the fresh home made before, "<ms> <MiB>" on standard output:
# run <contender> <look> <address> <folder> (the launcher's contenders ignore the address and
# the folder, the scheme's reads the folder).
run() {
    case "$1" in
        launcher) "$work/first_paint" 1 "$idle" "$2" "$launcher" ;;
        placeholder) "$work/first_paint" 1 "$idle" "$2" "$placeholder" ;;
        minimal) "$work/first_paint" 1 "$idle" "$2" "$work/minimal_webkit" "$3" ;;
        scheme) "$work/first_paint" 1 "$idle" "$2" "$work/minimal_webkit" daredove://localhost/ "$4" ;;
        # A basic password store: with the private session bus, Chromium would otherwise wait on
        # the keyring's "new keyring" prompt and never draw the page; no translation bubble over
        # the French page.
        chromium) "$work/first_paint" 1 "$idle" "$2" chromium --no-sandbox --disable-gpu --no-first-run \
            --disable-background-networking --disable-component-update --disable-sync \
            --password-store=basic --lang=fr --disable-features=Translate \
            --user-data-dir="$profile" --window-size=1100,680 --app="$3" ;;
    esac
}
run_number=0

ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# rounds_of <page> <launcher contender> <look> <peers' address> <the page's folder>
rounds_of() {
    local page=$1 ours=$2 look=$3 address=$4 folder=$5
    local contenders=("$ours" minimal scheme chromium)
    local -a ours_ms=() floor_ms=() scheme_ms=() peer_ms=() ours_mib=() floor_mib=() scheme_mib=() peer_mib=()
    local -a to_floor=() to_scheme=() to_peer=()
    for ((round = 0; round < rounds; ++round)); do
        local -A ms=() mib=()
        local order=()
        for ((turn = 0; turn < ${#contenders[@]}; ++turn)); do
            local who=${contenders[$(((turn + round) % ${#contenders[@]}))]}
            order+=("$who")
            fresh_home "$((++run_number))"
            read -r "ms[$who]" "mib[$who]" < <(run "$who" "$look" "$address" "$folder") ||
                { echo "$page, round $((round + 1)): $who drew no page" >&2; exit 1; }
        done
        ours_ms+=("${ms[$ours]}") floor_ms+=("${ms[minimal]}") scheme_ms+=("${ms[scheme]}") peer_ms+=("${ms[chromium]}")
        ours_mib+=("${mib[$ours]}") floor_mib+=("${mib[minimal]}") scheme_mib+=("${mib[scheme]}") peer_mib+=("${mib[chromium]}")
        to_floor+=("$(ratio "${ms[$ours]}" "${ms[minimal]}")") to_scheme+=("$(ratio "${ms[$ours]}" "${ms[scheme]}")")
        to_peer+=("$(ratio "${ms[$ours]}" "${ms[chromium]}")")
        echo "$page, round $((round + 1)) (${order[*]}): first paint launcher ${ms[$ours]} ms," \
             "minimal WebKitGTK ${ms[minimal]} ms, over the scheme ${ms[scheme]} ms, chromium app" \
             "${ms[chromium]} ms; ratios ${to_floor[-1]}, ${to_scheme[-1]} and ${to_peer[-1]}; idle PSS" \
             "${mib[$ours]}, ${mib[minimal]}, ${mib[scheme]}, ${mib[chromium]} MiB; load $(load)"
    done
    echo "$page: start to first paint, medians of $rounds rounds, fresh home each run: launcher" \
         "$(median "${ours_ms[@]}") ms, minimal WebKitGTK $(median "${floor_ms[@]}") ms, over the scheme" \
         "$(median "${scheme_ms[@]}") ms, chromium app $(median "${peer_ms[@]}") ms; per-round ratios" \
         "launcher / minimal $(median "${to_floor[@]}") (goal <= 1.0), launcher / minimal over the scheme" \
         "$(median "${to_scheme[@]}"), launcher / chromium $(median "${to_peer[@]}") (goal <= 1)"
    echo "$page: idle memory, all processes, PSS after ${idle} s: launcher $(median "${ours_mib[@]}") MiB," \
         "minimal WebKitGTK $(median "${floor_mib[@]}") MiB, over the scheme $(median "${scheme_mib[@]}") MiB," \
         "chromium app $(median "${peer_mib[@]}") MiB; ratios" \
         "$(ratio "$(median "${ours_mib[@]}")" "$(median "${floor_mib[@]}")") and" \
         "$(ratio "$(median "${ours_mib[@]}")" "$(median "${peer_mib[@]}")")"
}

echo "machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB; load $(load)"
rounds_of "placeholder" placeholder "14121c:50" "file://$top/src/shell/placeholder/index.html" \
    "$top/src/shell/placeholder"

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
rounds_of "real page" launcher "100e0b:5,1c1914:1" "http://127.0.0.1:$port/" "$work/page"
