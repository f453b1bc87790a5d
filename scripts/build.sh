#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh BUILD_DIR [extra cmake options...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: build.sh BUILD_DIR [cmake options]}
shift
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" "${generator[@]}" "$@"
else
  cmake -S "$here" -B "$build" "$@" >/dev/null
fi
# DUSK_JOBS caps the parallel jobs (default: every core).
cmake --build "$build" --parallel "${DUSK_JOBS:-$(nproc)}"
