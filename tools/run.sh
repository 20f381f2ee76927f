#!/usr/bin/env bash
# Sets up what is missing, builds, and starts tavrik, which runs the fastest
# build this CPU supports (or the program of the build named as the first
# argument: 64, 64-popcnt, 64-bmi2).
set -euo pipefail
cd "$(dirname "$0")/.."
program=tavrik${1:+-$1}
tools/build.sh "$program"
exec "build/$program"
