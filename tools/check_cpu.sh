#!/usr/bin/env bash
# Checks the start-up check of the processor under qemu-x86_64 with older CPU
# models: a build that needs an instruction the model lacks prints its one
# line and exits with status 1, and a build whose instructions the model has
# counts perft 3 of the start position and quits with status 0.
# Usage: check_cpu.sh PORTABLE POPCNT BMI2 (paths to the programs)
set -euo pipefail
portable=$1 popcnt=$2 bmi2=$3
lacks_bmi="This build needs BMI1 and BMI2, which this CPU lacks; use tavrik-64-popcnt or tavrik-64"
lacks_all="This build needs POPCNT, BMI1 and BMI2, which this CPU lacks; use tavrik-64"
lacks_popcnt="This build needs POPCNT, which this CPU lacks; use tavrik-64"
# Nehalem has POPCNT and no BMI, core2duo neither, Haswell both.
cases=(
  "Nehalem $portable run" "Nehalem $popcnt run" "Nehalem $bmi2 $lacks_bmi"
  "core2duo $portable run" "core2duo $popcnt $lacks_popcnt" "core2duo $bmi2 $lacks_all"
  "Haswell $bmi2 run"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A program that ends at once closes its input: writing to it then fails,
# which is no error here.
trap '' PIPE

# Runs the program on the model: perft 3 of the start position, then quit
# once the count has printed its total (quit ends a count). Sets output and
# status.
run() {
  rm -f "$work/input"
  mkfifo "$work/input"
  timeout 120 qemu-x86_64 -cpu "$1" "$2" <"$work/input" >"$work/output" 2>/dev/null &
  local pid=$! to
  exec {to}>"$work/input"
  printf 'position startpos\nperft 3\n' >&$to 2>/dev/null || true
  while kill -0 $pid 2>/dev/null && ! grep -q '^Nodes searched: ' "$work/output"; do sleep 0.1; done
  echo quit >&$to 2>/dev/null || true
  exec {to}>&-
  status=0
  wait $pid || status=$?
  output=$(cat "$work/output")
}

fail=0
for c in "${cases[@]}"; do
  read -r model program expected <<<"$c"
  run "$model" "$program"
  if [ "$expected" = run ]; then
    if [ "$status" -ne 0 ] || ! grep -qx 'Nodes searched: 8902' <<<"$output"; then
      echo "$program on $model: status $status, no perft count; output: $(head -c 300 <<<"$output")"
      fail=1
    else
      echo "$program on $model: runs"
    fi
  elif [ "$status" -ne 1 ] || [ "$output" != "$expected" ]; then
    echo "$program on $model: status $status and '$output', expected status 1 and '$expected'"
    fail=1
  else
    echo "$program on $model: $output"
  fi
done
exit $fail
