#!/usr/bin/env bash
# QT_SCALE_FACTOR=1.5 on a 1920x1080 screen: the window comes out larger than without it, and
# never larger than the screen (sizes in device pixels, as the screenshot has them).
set -euo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
cat > "$work/screen.json" <<'JSON'
{ "screens": [ { "name": "screen", "x": 0, "y": 0, "width": 1920, "height": 1080,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }
JSON
export QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json"
# Width and height from the PNG's header.
size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
"$exe" --simulate --screenshot "$work/plain.png" 2>/dev/null
QT_SCALE_FACTOR=1.5 "$exe" --simulate --screenshot "$work/scaled.png" 2>/dev/null
read -r w0 h0 < <(size "$work/plain.png")
read -r w1 h1 < <(size "$work/scaled.png")
echo "without: ${w0}x${h0}, QT_SCALE_FACTOR=1.5: ${w1}x${h1}"
[ "$w0" -eq 1500 ] && [ "$h0" -eq 960 ] || { echo "unscaled window is not 1500x960"; exit 1; }
[ "$w1" -gt "$w0" ] && [ "$h1" -gt "$h0" ] || { echo "the user's scale was not honoured"; exit 1; }
[ "$w1" -le 1920 ] && [ "$h1" -le 1080 ] || { echo "larger than the screen"; exit 1; }
