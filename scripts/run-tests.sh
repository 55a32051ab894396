#!/usr/bin/env bash
# Builds the suite and runs every test (unit, integration, gui, fuzz replay,
# and the camera tests in the V4L2 rig when V4L2_TEST_RIG names it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh" "$build" "$@"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900
