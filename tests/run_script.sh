#!/usr/bin/env bash
# Runs one headless script test: run_script.sh BIMZEL SCRIPT
# Options come from a "# args:" line in the script, the expected exit status from "# exit:" (default 0).
set -u
bin=$1; script=$2
args=$(sed -n 's/^# args: *//p' "$script" | head -n 1)
want=$(sed -n 's/^# exit: *//p' "$script" | head -n 1)
want=${want:-0}
out=$(mktemp)
# shellcheck disable=SC2086
"$bin" --headless --quiet $args "$script" >"$out" 2>&1
got=$?
if [ "$got" -ne "$want" ]; then
  echo "exit status $got, wanted $want; output:"
  tail -n 60 "$out"
  rm -f "$out"
  exit 1
fi
grep -E '"ok":false|"event":"error"' "$out" | head -n 20
rm -f "$out"
exit 0
