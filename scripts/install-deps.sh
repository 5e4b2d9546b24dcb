#!/usr/bin/env bash
# Installs the Debian packages the program needs, when missing. The packages are listed by need
# in scripts/packages/<need>.txt (a '#' starts a comment):
#
#   scripts/install-deps.sh           every list: building, running and testing everything
#   scripts/install-deps.sh base      only the lists named: base is building and running the program
set -euo pipefail
cd "$(dirname "$0")/.."

lists=()
if [ $# -eq 0 ]; then
  lists=(scripts/packages/*.txt)
else
  for need in "$@"; do
    [ -f "scripts/packages/$need.txt" ] || { echo "install-deps: no list scripts/packages/$need.txt" >&2; exit 2; }
    lists+=("scripts/packages/$need.txt")
  done
fi
mapfile -t packages < <(sed 's/#.*//' "${lists[@]}" | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
