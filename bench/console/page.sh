#!/usr/bin/env bash
# The Console tab of a full console in the real web engine: the launcher's page (the page tests'
# build, over the fake bridge) in a WebKitGTK view of the launcher's size, drawing on the CPU, on
# two cores; 10,000 entries, then polls of 100. Its open and poll times against the same lines
# held whole as plain elements in the same engine (the peer). Each round runs both, in an order
# turned every round, each in its own X server and session bus.
#   bench/console/page.sh [build folder] [rounds] [cores, e.g. 0,1]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build}
rounds=${2:-5}
cores=${3:-$(( $(nproc) - 2 )),$(( $(nproc) - 1 ))}
page="$build/frontend/page-test-dist"
[[ -f "$page/index.html" ]] || { echo "construis d'abord la page de test (make build)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046 # pkg-config prints separate words
cc -O2 -o "$work/page_console" "$here/page_console.c" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
mkdir "$work/peer"
echo '<!doctype html><html lang="fr"><body style="margin:0;background:#0c0b09"></body></html>' > "$work/peer/peer.html"
# The first screen's answers, as the page tests give them, then the driver.
node -e '
  const settings = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const scenario = {
    restore_session: { value: { uuid: "uuid-Steve", name: "Steve", skin: null, capes: [] } },
    get_stored: { value: { settings: { ...settings, autoUpdate: false }, accounts: [{ uuid: "uuid-Steve", name: "Steve", skinUrl: null }],
      activeAccount: "uuid-Steve", onboarded: true, disabledPersonalMods: [], recentServers: [] } },
    get_catalogue: { value: { ...JSON.parse(require("fs").readFileSync(process.argv[2], "utf8")), modes: [{ id: "lobby", name: "Lobby", image: null }] } },
    system_info: { value: { totalMemoryGb: 16, autoMemoryGb: 6, java: "21.0.5", daredove: "0.3.0", store: false } },
    list_skins: { value: { library: [], defaults: [] } },
  };
  process.stdout.write(`window.benchScenario = ${JSON.stringify(scenario)};\n`);
' "$top/frontend/test-support/settings.json" "$top/frontend/test-support/catalogue.json" > "$work/driver.js"
cat "$here/page_console.js" >> "$work/driver.js"

run() {
    local address folder
    if [[ $1 == launcher ]]; then address=daredove://localhost/ folder=$page; else address=daredove://localhost/peer.html folder=$work/peer; fi
    mkdir -p "$work/home-$1" && mkdir -p -m 700 "$work/run-$1"
    HOME="$work/home-$1" XDG_RUNTIME_DIR="$work/run-$1" XDG_CACHE_HOME="$work/home-$1/cache" NO_AT_BRIDGE=1 \
        timeout 120 xvfb-run -a -s '-screen 0 1920x1080x24' dbus-run-session -- \
        taskset -c "$cores" "$work/page_console" "$address" "$folder" "$work/driver.js" 2> "$work/$1.err" |
        grep -E '^(open|poll|done)' || { echo "$1 a échoué :"; cat "$work/$1.err"; exit 1; }
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
max() { printf '%s\n' "$@" | sort -g | tail -1; }
ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }

echo "machine: $(nproc) cores, on cores $cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
declare -a ours_open=() ours_poll=() peer_open=() peer_poll=()
for ((round = 0; round < rounds; ++round)); do
    order=(launcher peer)
    (( round % 2 == 1 )) && order=(peer launcher)
    for who in "${order[@]}"; do
        out=$(run "$who")
        open=$(awk '/^open/ {print $2}' <<< "$out")
        mapfile -t polls < <(awk '/^poll/ {print $2}' <<< "$out")
        if [[ $who == launcher ]]; then ours_open+=("$open"); ours_poll+=("${polls[@]}"); else peer_open+=("$open"); peer_poll+=("${polls[@]}"); fi
        printf 'round %d %-8s open %8.1f ms, polls median %6.1f ms, max %6.1f ms\n' "$round" "$who" "$open" \
            "$(median "${polls[@]}")" "$(max "${polls[@]}")"
    done
done
lo=$(median "${ours_open[@]}") lp=$(median "${ours_poll[@]}") lm=$(max "${ours_poll[@]}")
po=$(median "${peer_open[@]}") pp=$(median "${peer_poll[@]}")
printf 'launcher: open %.1f ms (goal <= 100), poll median %.1f ms, max %.1f ms (goal <= 16)\n' "$lo" "$lp" "$lm"
printf 'peer (the lines whole in the document): open %.1f ms, poll median %.1f ms\n' "$po" "$pp"
echo "ratios launcher/peer: open $(ratio "$lo" "$po"), poll $(ratio "$lp" "$pp")"
awk "BEGIN{exit !($lo <= 100 && $lm <= 16)}" && echo "budget met" || echo "budget not met"
