#!/usr/bin/env bash
# Runs every test program of a build directly, once each, the way a developer would: the whole
# binary in one process, with no filter, from a fresh folder that is not the bin folder.
# Usage: tests/run-test-binaries.sh BIN_DIR. DUSK_JOBS caps how many run at once (default 2).
set -uo pipefail
bin=$(cd "${1:?usage: run-test-binaries.sh BIN_DIR}" && pwd)
jobs=${DUSK_JOBS:-2}
work=$(mktemp -d "${TMPDIR:-/tmp}/dusk-binaries-XXXXXX")
trap 'rm -rf "$work"' EXIT

run_one() {
  local program=$1 work=$2 name
  name=$(basename "$program")
  mkdir -p "$work/$name"
  if (cd "$work/$name" && "$program" > "$work/$name.log" 2>&1); then
    echo "passed $name"
  else
    echo "FAILED $name"
    tail -n 40 "$work/$name.log"
  fi
}
export -f run_one

find "$bin" -maxdepth 1 -type f -executable -name 'test_*' | sort > "$work/list"
count=$(wc -l < "$work/list")
if [ "$count" -eq 0 ]; then
  echo "no test programs in $bin"
  exit 1
fi
xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$work" < "$work/list" | tee "$work/result"
failed=$(grep -c '^FAILED ' "$work/result")
echo "$((count - failed)) of $count test programs passed when run directly"
[ "$failed" -eq 0 ]
