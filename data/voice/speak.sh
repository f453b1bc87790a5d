#!/usr/bin/env bash
# Speaks one line of data/dialog.txt with the Korean voice of espeak-ng and writes it as the
# engine's ADPCM voice file, named as the line names it (its "wav" made "adp", the name in CP949
# bytes as the game asks for it). Prints how long it took.
#   speak.sh DIALOG.txt KEY OUT_FOLDER ADPCMTOOL
set -euo pipefail
dialog=$1 key=$2 out=$3 adpcmtool=$4
start=$(date +%s.%N)
text=$(iconv -f CP949 -t UTF-8 "$dialog")
# The entry: from "#KEY" up to the next word starting with "#".
entry=$(printf '%s\n' "$text" | awk -v k="#$key" '
    { for (i = 1; i <= NF; ++i) { if ($i == k) on = 1; else if (on && substr($i, 1, 1) == "#") exit } }
    on { print }')
value() { printf '%s\n' "$entry" | tr '\n' ' ' | sed -n "s/.*$1[[:space:]]*\"\([^\"]*\)\".*/\1/p"; }
wav=$(value wavename)
caption=$(value text)
if [ -z "$wav" ] || [ -z "$caption" ]; then
  echo "speak.sh: the line $key has no wavename or text in $dialog" >&2
  exit 1
fi
wav=${wav##*/}
wav=${wav##*\\}
adp=${wav/wav/adp}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
espeak-ng -v ko -s 150 -w "$work/line.wav" "$caption"
ASAN_OPTIONS=detect_leaks=0 "$adpcmtool" encode "$work/line.wav" "$work/line.adp"
mv "$work/line.adp" "$out/$(printf '%s' "$adp" | iconv -f UTF-8 -t CP949)"
end=$(date +%s.%N)
echo "voice $key: $adp in $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') s"
