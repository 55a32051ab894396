#!/usr/bin/env bash
# screenshot.sh OUT.png PROGRAM [ARGS...]: runs a built program under Xvfb,
# waits SHOT_DELAY seconds (default 6) and saves the whole screen.
set -euo pipefail
out=$1; shift
delay=${SHOT_DELAY:-6}
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 ${SHOT_SCREEN:-1600x1000x24} -nolisten tcp &
xvfb=$!
trap 'kill "$prog" "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "$@" &
prog=$!
sleep "$delay"
DISPLAY=$display import -window root "$out"
echo "saved $out"
