#!/usr/bin/env bash
# Installation benchmark (not part of `make test`): builds the driver, installs the peer tools
# and the web server when missing, then runs bench/install/run.py.
# Usage: run.sh [repeats] [two cores, a taskset list; default: the last two] [other driver]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
missing=()
command -v nginx > /dev/null || missing+=(nginx)
command -v aria2c > /dev/null || missing+=(aria2)
command -v curl > /dev/null || missing+=(curl)
if ((${#missing[@]})); then
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    # Debian starts the packaged service; the benchmark runs its own server.
    $sudo service nginx stop > /dev/null 2>&1 || true
fi
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$top/build" --target bench_install
python3 "$top/bench/install/run.py" "$top/build/bench/install/bench_install" "${1:-3}" "${2:-}" ${3:+"$3"}
