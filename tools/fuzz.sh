#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ and runs
# each for a bounded time from its seed corpus, a few at a time. A crash, a
# failed check or a hang fails the run; the input that caused it is printed
# and kept in build-fuzz/artifacts/.
# Usage: tools/fuzz.sh [seconds per target (60)] [targets at once (2)]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
parallel=${2:-2}
"$PWD/tools/setup.sh"
if ! command -v clang++ >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq clang libclang-rt-dev
fi
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIK_FUZZ=ON -DTAVRIK_VARIANTS=64 \
  -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$parallel" --target tavrik-fuzz
mkdir -p build-fuzz/artifacts build-fuzz/logs

# One target: new inputs go to build-fuzz/corpus/NAME, the seeds in the
# repository are only read.
run_target() {
  local name=$1
  mkdir -p "build-fuzz/corpus/$name"
  if "build-fuzz/fuzz/tavrik-fuzz-$name" "build-fuzz/corpus/$name" "fuzz/corpus/$name" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$name-" >"build-fuzz/logs/$name.log" 2>&1; then
    echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/logs/$name.log" | grep -o '[0-9]*$') runs," \
      "$(grep -o 'cov: [0-9]*' "build-fuzz/logs/$name.log" | tail -1)"
  else
    echo "fuzz $name: FAILED"
    tail -40 "build-fuzz/logs/$name.log"
    for input in build-fuzz/artifacts/"$name"-*; do
      [ -e "$input" ] || continue
      echo "input $input:"
      od -c "$input" | head -40
    done
    return 1
  fi
}

names=()
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  names+=("${name//_/-}")
done
failed=0
for ((i = 0; i < ${#names[@]}; i += parallel)); do
  pids=()
  for name in "${names[@]:i:parallel}"; do
    run_target "$name" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
done
exit $failed
