#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it on the bundled demo data.
# Extra arguments go to the game (see `duskhall --help`); `--launcher` as the first argument
# starts the launcher instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=Release -DDUSK_TESTS=OFF -DDUSK_BENCH=OFF
cd "$here/build/bin"
if [ "${1:-}" = "--launcher" ]; then
  shift
  exec ./launcher "$@"
fi
exec ./duskhall "$@"
