#!/usr/bin/env bash
# A program folder without the headset's audio library (SDK/ missing): the headset page is still
# built and shown with its sound tab, the program says why in a debug line, shows no message box
# and exits 0.
set -euo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$(dirname "$exe")
mkdir -p "$work/prog"
cp "$exe" "$work/prog/"
cp -r "$src/skin" "$src/DefaultData" "$work/prog/"
[ -d "$src/Font" ] && cp -r "$src/Font" "$work/prog/"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
out=$work/shot.png
Q840_DEBUG=1 timeout 60 "$work/prog/$(basename "$exe")" --simulate --device headset --tab sound \
  --screenshot "$out" 2>"$work/err"
head -c 8 "$out" | od -An -tx1 | grep -q '89 50 4e 47'
grep -q "headset audio: the headset's audio library could not be loaded" "$work/err" || {
  echo "no word of the missing library:"; grep -i "headset audio" "$work/err" || true; exit 1; }
if grep -q "headset audio: the library lists no playback device" "$work/err"; then
  echo "the library was used although it is missing"; exit 1
fi
echo "the headset page without its audio library: shown, said why"
