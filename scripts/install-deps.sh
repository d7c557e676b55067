#!/usr/bin/env bash
# Installs every Debian package listed in scripts/deps/*.txt that is not installed yet,
# then the front end's npm packages when the front end exists. Quick when all is present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")

wanted=$(cat "$here"/deps/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
missing=()
for pkg in $wanted; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]})); then
    echo "[deps] installation de : ${missing[*]}"
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends "${missing[@]}"
fi

if [[ -f "$top/frontend/package-lock.json" ]]; then
    stamp="$top/frontend/node_modules/.install-stamp"
    if [[ ! -f "$stamp" || "$top/frontend/package-lock.json" -nt "$stamp" ]]; then
        (cd "$top/frontend" && npm ci --no-audit --no-fund)
        touch "$stamp"
    fi
fi
