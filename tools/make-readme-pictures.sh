#!/usr/bin/env bash
# Makes the README's pictures from a clean clone of this repository's HEAD in a neutral folder
# (by default /srv/velkaro, whose parents hold nothing but the system's own folders), so that the
# searcher's tree and the converter's Path column show the sample folder and nothing of the
# machine they were made on. The clone is built, each program saves a picture of its main
# window on a virtual display, the pictures are copied into docs/ and the clone is removed.
# Usage: tools/make-readme-pictures.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
clone=${1:-/srv/velkaro}
if [ -e "$clone" ]; then
  echo "$clone exists: name a folder that does not, it is removed afterwards" >&2
  exit 2
fi
trap 'rm -rf "$clone"' EXIT
git clone -q "$repo" "$clone"
cd "$clone"
unset DISPLAY LC_ALL LC_MESSAGES
LANG=C.UTF-8 tools/run-velkaro.sh
cp build/velkaro-main-window.png "$repo/docs/velkaro-main-window.png"
LANG=ja_JP.UTF-8 tools/run-velkaro.sh
cp build/velkaro-main-window.png "$repo/docs/velkaro-main-window-japanese.png"
LANG=C.UTF-8 tools/run-searcher.sh
cp build/velkaro-searcher-window.png "$repo/docs/velkaro-searcher-window.png"
echo "The pictures in $repo/docs are made anew from $(git rev-parse --short HEAD)."
