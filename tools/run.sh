#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the BMI2 engine (or the build
# named as the first argument: 64, 64-popcnt, 64-bmi2).
set -euo pipefail
cd "$(dirname "$0")/.."
variant=${1:-64-bmi2}
tools/build.sh "tavrik-$variant"
exec "build/tavrik-$variant"
