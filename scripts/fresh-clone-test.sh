#!/usr/bin/env bash
# Checks that a fresh clone passes its tests: clones the current commit of this checkout into a
# temporary folder with nothing beside it (no ../shared), runs the test command there and
# expects it to pass, with the tests and benchmarks of the outside data skipped with their line.
# Only committed work is tested. DUSK_JOBS caps the parallel jobs; DUSK_KEEP=1 keeps the folder.
# Not part of the test suite: it runs the whole suite itself.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$here" rev-parse HEAD)
work=$(mktemp -d "${TMPDIR:-/tmp}/dusk-fresh-XXXXXX")
if [ "${DUSK_KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; fi
echo "fresh clone of $commit in $work"
git clone -q --no-checkout "$here" "$work/clone"
git -C "$work/clone" checkout -q --detach "$commit"
missing="$work/shared/testdata"
if [ -e "$work/shared" ]; then
  echo "unexpected folder beside the clone: $work/shared"
  exit 1
fi

cd "$work/clone"
scripts/test.sh

# The outside-data tests ran and skipped, each with the line naming the missing folder.
cd build-test
ctest -L outside-data -V > "$work/outside-data.log" 2>&1 || { tail -50 "$work/outside-data.log"; exit 1; }
line="outside test data not found at $missing; skipped"
skips=$(grep -c -F "$line" "$work/outside-data.log" || true)
listed=$(ctest -N -L outside-data | sed -n 's/^Total Tests: //p')
echo "$skips of $listed outside-data tests skipped with: $line"
if [ "$skips" -eq 0 ] || [ "$listed" -eq 0 ]; then
  echo "the outside-data tests did not skip as expected"
  exit 1
fi

# The benchmarks of the outside data skip as well instead of failing.
for bench in bin/bench_render bin/bench_map; do
  [ -x "$bench" ] || continue
  out=$("$bench" --benchmark_filter='Jpeg|Wad|Load|Trace|Visibility|DrawSoftware' \
    --benchmark_min_time=0.01 2>&1) || { echo "$out"; echo "$bench failed"; exit 1; }
  grep -q -F "$line" <<< "$out" || { echo "$out"; echo "$bench did not skip"; exit 1; }
  echo "$(basename "$bench"): outside-data benchmarks skipped"
done
echo "fresh clone passes its tests"
