#!/usr/bin/env bash
# --simulate=STATE_FILE: what the program wrote to the simulated mouse is in the state file after
# the run, and a second run starts from it. What a simulation keeps goes into its own folder,
# never among the real mouse's files.
set -euo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
state=$work/state.json
real="$work/data/Halvorn Q840-VEX GAMING MOUSE"
mkdir -p "$real/mouse"
printf 'the real list\r\n' >"$real/mouse/ProfileList.ini"
"$exe" --simulate="$state" --screenshot "$work/one.png"
test -s "$work/one.png"
# A new mouse is marked as set up by the program (state byte 3) once it has been read.
python3 - "$state" <<'PY'
import json, sys
mouse = json.load(open(sys.argv[1]))["mouse"]
assert mouse["information"]["state"] == 3, mouse["information"]
PY
"$exe" --simulate="$state" --screenshot "$work/two.png"
test -s "$work/two.png"
test "$(ls "$real/mouse")" = ProfileList.ini
test "$(cat "$real/mouse/ProfileList.ini")" = $'the real list\r'
test -s "$real/simulation/mouse/ProfileList.ini"
echo "simulated state saved and loaded again"
