#!/usr/bin/env bash
# Sets the machine up, builds the program and starts it.
#   BUILD_DIR  build folder (default: build)
#   JOBS       parallel build jobs (default: the number of cores)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}

"$here/scripts/setup.sh"

cmake -S "$here" -B "$build" --preset ci
cmake --build "$build" --target Velunor2 --parallel "${JOBS:-$(nproc)}"

exec "$build/Velunor2_artefacts/RelWithDebInfo/Velunor 2" "$@"
