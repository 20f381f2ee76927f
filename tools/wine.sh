#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly and in a Wine prefix of the
# build's own (build-windows/wine, or $WINEPREFIX), which is set up on first
# use. Standard input, output and the exit status are the program's.
# Installs Wine when missing (Debian).
# Usage: wine.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
if ! command -v wine >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq >&2
  $sudo apt-get install -y -qq --no-install-recommends wine wine64 >&2
fi
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build-windows/wine}
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Without 32-bit Wine the set-up reports a missing 32-bit helper; the
  # 64-bit prefix it makes is complete. It takes some seconds, never minutes.
  timeout 120 wineboot --init </dev/null >/dev/null 2>&1 || true
  timeout 60 wineserver --wait || true
fi
exec wine "$@"
