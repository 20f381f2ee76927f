#!/usr/bin/env bash
# Checks the programs' choice of code under qemu-x86_64 with older CPU
# models. A program of one build that needs an instruction the model lacks
# prints its one line and exits with status 1; a program whose instructions
# the model has counts perft 3 of the start position, names its build in the
# banner and quits with status 0. The program of all builds runs the build
# that the model runs fastest (on AMD's Zen 1 and 2, EPYC and EPYC-Rome, the
# POPCNT build, their PEXT being slow), or the one named by its first word or
# by TAVRIK_BUILD, refusing one the model cannot run as that build's program
# does; and its bench prints the same node total, with the exit status, on
# the portable, POPCNT and BMI2 code (core2duo, Nehalem, Haswell).
# Usage: check_cpu.sh PORTABLE POPCNT BMI2 ALL (paths to the programs)
set -euo pipefail
portable=$1 popcnt=$2 bmi2=$3 all=$4
lacks_bmi="This build needs BMI1 and BMI2, which this CPU lacks; use tavrik-64-popcnt or tavrik-64"
lacks_all="This build needs POPCNT, BMI1 and BMI2, which this CPU lacks; use tavrik-64"
lacks_popcnt="This build needs POPCNT, which this CPU lacks; use tavrik-64"
# Model | environment | program and words | the banner's build, or the line
# of a refusal. Nehalem has POPCNT and no BMI, core2duo neither, Haswell both;
# the EPYC models are AMD's Zen 1, 2 and 3, all with BMI2.
cases=(
  "Nehalem||$portable|64" "Nehalem||$popcnt|64 POPCNT" "Nehalem||$bmi2|$lacks_bmi"
  "core2duo||$portable|64" "core2duo||$popcnt|$lacks_popcnt" "core2duo||$bmi2|$lacks_all"
  "Haswell||$bmi2|64 BMI2"
  "core2duo||$all|64" "Nehalem||$all|64 POPCNT" "Haswell||$all|64 BMI2"
  "EPYC||$all|64 POPCNT" "EPYC-Rome||$all|64 POPCNT" "EPYC-Milan||$all|64 BMI2"
  "Haswell||$all 64|64" "Haswell|TAVRIK_BUILD=64-popcnt|$all|64 POPCNT" "EPYC-Rome||$all 64-bmi2|64 BMI2"
  "Haswell|TAVRIK_BUILD=64|$all 64-popcnt|64 POPCNT"
  "Nehalem||$all 64-bmi2|$lacks_bmi" "core2duo|TAVRIK_BUILD=64-popcnt|$all|$lacks_popcnt"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A program that ends at once closes its input: writing to it then fails,
# which is no error here.
trap '' PIPE

# Runs the command on the model with the environment: perft 3 of the start
# position, then quit once the count has printed its total (quit ends a
# count). Sets output and status.
run() {
  local model=$1 environment=$2 command=$3
  rm -f "$work/input"
  mkfifo "$work/input"
  # shellcheck disable=SC2086 # the environment and the command are words
  timeout 120 env $environment qemu-x86_64 -cpu "$model" $command <"$work/input" >"$work/output" 2>/dev/null &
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
  IFS='|' read -r model environment command expected <<<"$c"
  what="${environment:+$environment }$command on $model"
  run "$model" "$environment" "$command"
  if [[ $expected == 64* ]]; then
    if [ "$status" -ne 0 ] || ! grep -qx 'Nodes searched: 8902' <<<"$output" ||
      ! grep -qx "Tavrik [^ ]* $expected by Velmorin" <<<"$(head -1 <<<"$output")"; then
      echo "$what: status $status, expected the $expected build and a perft count; output: $(head -c 300 <<<"$output")"
      fail=1
    else
      echo "$what: runs the $expected build"
    fi
  elif [ "$status" -ne 1 ] || [ "$output" != "$expected" ]; then
    echo "$what: status $status and '$output', expected status 1 and '$expected'"
    fail=1
  else
    echo "$what: $output"
  fi
done

# The bench of the program of all builds on each code, the three at once.
models=(core2duo Nehalem Haswell)
builds=(64 64-popcnt 64-bmi2)
for model in "${models[@]}"; do
  {
    status=0
    timeout 900 qemu-x86_64 -cpu "$model" "$all" bench >"$work/bench-$model" 2>/dev/null || status=$?
    echo $status >"$work/status-$model"
  } &
done
wait
totals=()
for i in "${!models[@]}"; do
  model=${models[$i]}
  status=$(cat "$work/status-$model")
  total=$(grep -oE '^Nodes : [0-9]+' "$work/bench-$model" | grep -oE '[0-9]+' || true)
  build=$(sed -n 's/^Build : //p' "$work/bench-$model")
  if [ "$build" != "${builds[$i]}" ] || [ -z "$total" ] || [ "$status" -ne $((total % 256)) ]; then
    echo "$all bench on $model: build '$build', total '$total', status $status; expected the ${builds[$i]} build" \
      "and the total's low 8 bits as status"
    fail=1
  else
    echo "$all bench on $model: the $build build counts $total"
  fi
  totals+=("$total")
done
if [ "$(printf '%s\n' "${totals[@]}" | sort -u | wc -l)" -ne 1 ]; then
  echo "the bench totals of the three builds differ: ${totals[*]}"
  fail=1
fi
exit $fail
