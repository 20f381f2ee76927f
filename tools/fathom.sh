#!/usr/bin/env bash
# Builds the Fathom Syzygy prober as a static library for the programs that
# are linked statically (the Windows, the release Linux and the ARM64
# programs), from Debian's own source package of the version the Linux
# developer build uses: PREFIX/include holds tbprobe.h and tbconfig.h,
# PREFIX/lib/libfathom.a the prober compiled with C_COMPILER, and
# PREFIX/version the package version it was built from. apt fetches the
# source once into build-fathom/, through a source list and state of this
# script's own there, leaving the machine's apt set-up as it is. Installs
# dpkg-dev and libfathom-dev when missing (Debian).
# Usage: fathom.sh C_COMPILER PREFIX
set -euo pipefail
cd "$(dirname "$0")/.."
cc=$1
prefix=$2

need=()
command -v dpkg-source >/dev/null || need+=(dpkg-dev)
dpkg-query -W libfathom-dev >/dev/null 2>&1 || need+=(libfathom-dev)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#need[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

version=$(dpkg-query -W -f='${source:Version}' libfathom-dev)
[ "$(cat "$prefix/version" 2>/dev/null)" != "$version" ] || exit 0

fetched=$PWD/build-fathom
if [ "$(cat "$fetched/version" 2>/dev/null)" != "$version" ]; then
  rm -rf "$fetched"
  mkdir -p "$fetched"/apt/lists/partial "$fetched"/apt/cache/archives/partial "$fetched"/source
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main" \
    >"$fetched/apt/sources.list"
  apt=(-qq -o Dir::Etc::SourceList="$fetched/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$fetched/apt/lists" -o Dir::Cache="$fetched/apt/cache")
  # As root apt would hand the download to its sandbox user, who may not
  # reach this directory; it then warns and downloads as root anyway.
  [ -n "$sudo" ] || apt+=(-o APT::Sandbox::User=root)
  apt-get "${apt[@]}" update
  (cd "$fetched/source" && apt-get "${apt[@]}" source "fathom=$version" >/dev/null)
  echo "$version" >"$fetched/version"
fi

src=$(echo "$fetched"/source/fathom-*/src)
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
# The flags of Debian's own build: no locking inside the prober (the engine
# holds one lock around every call) and the portable population count.
"$cc" -std=gnu99 -O2 -Wall -DTB_NO_THREADS -DTB_NO_HW_POP_COUNT -I "$src" -c "$src/tbprobe.c" -o "$prefix/tbprobe.o"
"${cc/gcc/gcc-ar}" rcs "$prefix/lib/libfathom.a" "$prefix/tbprobe.o"
cp "$src/tbprobe.h" "$src/tbconfig.h" "$prefix/include/"
echo "$version" >"$prefix/version"
