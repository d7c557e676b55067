#!/usr/bin/env bash
# Launch benchmark (not part of `make test`): builds the driver and the scripted game, then runs
# them. Usage: run.sh [warm runs] [events] [pump runs]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$top/build" --target bench_launch
echo "machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB; load $(cut -d' ' -f1-3 /proc/loadavg)"
"$top/build/bench/launch/bench_launch" "${1:-7}" "${2:-1000000}" "${3:-3}"
