#!/usr/bin/env bash
# Starts the launcher that `make build` produced.
set -euo pipefail
build=${1:-build}
exe="$build/src/gtk/brisel-daredove"
if [[ ! -x "$exe" ]]; then
    echo "Le Brisel Daredove n'a pas encore de fenêtre : seul le cœur est construit."
    exit 0
fi
exec "$exe"
