#!/bin/sh
# lumacore-probe on the simulated camera: listing, streaming, a still, a
# property round trip, and clear errors for bad arguments.
probe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
list=$("$probe" list 2>/dev/null) || fail "list"
# The simulated camera comes after any real ones.
i=$(echo "$list" | sed -n 's/^device index=\([0-9]*\) name="Simulated Microscope Camera".*/\1/p')
[ -n "$i" ] || fail "simulated camera not listed: $list"
echo "$list" | grep -q "^device index=$i name=\"Simulated Microscope Camera\" vid=1b71 pid=3002 .* id=\"sim:0\" driver=\"simulated\" class=LCCameraDirectShow\$" || fail "device line: $list"
echo "$list" | grep -q "^format index=$i pin=capture fourcc=MJPG subtype=MJPG size=2592x1944 fps=15.00,7.50\$" || fail "format line"
echo "$list" | grep -q "^property index=$i name=.Exposure. min=1 max=5000 step=1 default=333 value=333 auto=yes mode=manual\$" || fail "property line"
"$probe" --json list 2>/dev/null | grep -q '^{"type":"device","index":0,' || fail "json"
out=$("$probe" stream "$i" --format RGB24 --size 1280x720 --frames 10 2>/dev/null) || fail "stream: $out"
echo "$out" | grep -q "^stream index=$i path=camera format=RGB24 size=1280x720\$" || fail "stream line: $out"
echo "$out" | grep -q '^result frames=10 dropped=0 ' || fail "result line: $out"
"$probe" still "$i" "$dir/still.raw" 2>/dev/null | grep -q 'format=YUY2 width=2592 height=1944 bytes=10077696' || fail "still"
[ "$(wc -c < "$dir/still.raw")" -eq 10077696 ] || fail "still file size"
"$probe" set "$i" brightness 1000 2>/dev/null | grep -q '^property name="brightness" value=64 ' || fail "set clamps"
"$probe" get "$i" nosuch 2>/dev/null | grep -q '^error message="unknown property nosuch"$' || fail "bad property"
"$probe" stream 99 >/dev/null 2>&1 && fail "bad index accepted"
LUMACORE_SIM_FAULTS=vanish "$probe" stream "$i" --frames 3 2>/dev/null | grep -q '^error message="camera did not start"$' || fail "vanished camera"
echo PASS
