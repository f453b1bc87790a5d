#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test. Tests that need a display start their own Xvfb. DUSK_JOBS caps the parallel
# jobs of the build and of the tests (default: every core).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
build="$here/build-test"
"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DDUSK_SANITIZE=ON -DDUSK_BENCH=ON
cd "$build"
ctest --output-on-failure --parallel "${DUSK_JOBS:-$(nproc)}" --timeout 900 "$@"
