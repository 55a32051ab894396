#!/usr/bin/env bash
# Builds the suite and starts Vireon on its default camera.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$root/build"
exec "$root/build/bin/vireon" "$@"
