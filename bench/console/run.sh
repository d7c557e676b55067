#!/usr/bin/env bash
# Console benchmark (not part of `make test`): builds the driver, then times the `game_console`
# answer of a full console. Usage: run.sh [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$top/build" --target bench_console
echo "machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB; load $(cut -d' ' -f1-3 /proc/loadavg)"
"$top/build/bench/console/bench_console" "${1:-51}"
