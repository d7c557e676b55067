#!/usr/bin/env bash
# Description rendering benchmark (not part of `make test`): builds the driver, then times the
# renderer on the tests' real READMEs and on the fuzz target's hostile seeds, against the two
# libraries alone. Usage: run.sh [runs]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$top/build" --target bench_description
echo "machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB; load $(cut -d' ' -f1-3 /proc/loadavg)"
"$top/build/bench/description/bench_description" "${1:-5}"
