#!/bin/sh
# lumacore-probe against the rig's real drivers: the USB camera must be
# listed with its USB id and serial, and stream through the capture graph.
# $1 = lumacore-probe
[ -n "$V4L2_TEST_RIG" ] || { echo 'V4L2_TEST_RIG not set: no V4L2 test rig, lumacore-probe rig test skipped'; exit 77; }
probe=$1
out=$(RIG_UVC=1 RIG_EXTRA="$probe" "$V4L2_TEST_RIG/run-in-guest.sh" /bin/sh -c '"$1" list && "$1" --json list && "$1" stream 1 --format YUY2 --size 320x240 --frames 30' sh "$probe") || { echo "$out"; exit 1; }
echo "$out"
echo "$out" | grep -q '^device index=0 name="vivid" vid=0000 pid=0000' || { echo "vivid missing"; exit 1; }
echo "$out" | grep -q 'id="usb:1d6b:0102:0001"' || { echo "USB camera id missing"; exit 1; }
echo "$out" | grep -q '"type":"device","index":1,"name":"Rig UVC Camera","vid":"1d6b","pid":"0102"' || { echo "json missing"; exit 1; }
echo "$out" | grep -q '^result frames=30 dropped=0' || { echo "stream failed"; exit 1; }
