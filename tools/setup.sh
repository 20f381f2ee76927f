#!/usr/bin/env bash
# Installs what the build needs when it is missing (Debian): compiler, CMake,
# GoogleTest, Google Benchmark, the Fathom Syzygy prober, Python for the
# developer scripts, and file and QEMU's user-mode emulators for the checks
# of the release programs and of other processors.
set -euo pipefail
need=()
command -v g++ >/dev/null || need+=(g++)
command -v cmake >/dev/null || need+=(cmake)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -f /usr/include/tbprobe.h ] || need+=(libfathom-dev)
command -v objdump >/dev/null || need+=(binutils)
command -v file >/dev/null || need+=(file)
command -v python3 >/dev/null || need+=(python3)
command -v qemu-x86_64 >/dev/null || need+=(qemu-user)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${need[@]}"
fi
