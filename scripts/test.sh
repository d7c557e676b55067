#!/usr/bin/env bash
# Builds everything and runs every test: the regular build (unit, window, front-end and browser
# tests), the core again under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz
# targets for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
mkdir -p test-artifacts

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$jobs"

echo "== build with sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDAREDOVE_SANITIZE=ON \
    -DDAREDOVE_WITH_SHELL=OFF > /dev/null
cmake --build build-asan -j "$jobs"

echo "== build fuzz targets"
CC=clang-19 CXX=clang++-19 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDAREDOVE_FUZZ=ON -DDAREDOVE_WITH_SHELL=OFF -DDAREDOVE_TESTS=OFF > /dev/null
cmake --build build-fuzz -j "$jobs"

status=0
echo "== tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit || status=1
echo "== fuzz targets"
ctest --test-dir build-fuzz --output-on-failure -j "$jobs" || status=1
echo "== all tests"
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
exit $status
