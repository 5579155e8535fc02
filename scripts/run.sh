#!/usr/bin/env bash
# Sets the machine up, builds the program and starts it.
#   BUILD_DIR  build folder (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}

"$here/scripts/setup.sh"

cmake -S "$here" -B "$build" --preset ci
cmake --build "$build" --target Velunor2 --parallel "$(nproc)"

exec "$build/Velunor2_artefacts/RelWithDebInfo/Velunor 2" "$@"
