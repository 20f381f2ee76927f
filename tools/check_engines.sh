#!/usr/bin/env bash
# Checks that each engine object of a build (engines/VARIANT.o, which the
# program of that build and the program of all builds are linked from) keeps
# its code and tables to itself: main is the only symbol it defines for
# other objects, and it holds no section that the final link would keep once
# for all objects of the same name (an ELF section group, a Windows COMDAT
# section). Either would let one build's code or data stand in for another's
# in the program of all builds.
# Usage: check_engines.sh NM OBJDUMP OBJECT... (the binutils of the target)
set -euo pipefail
nm=$1 objdump=$2
shift 2
fail=0
for object in "$@"; do
  ok=1
  globals=$("$nm" -g --defined-only "$object" | awk '{ print $NF }')
  if [ "$globals" != main ]; then
    echo "$object defines $(wc -l <<<"$globals") symbols for other objects, only main may be:" \
      "$(head -5 <<<"$globals" | tr '\n' ' ')..."
    ok=0
  fi
  shared=$("$objdump" -h "$object" | grep -c LINK_ONCE || true)
  if [ "$shared" -ne 0 ]; then
    echo "$object holds $shared sections that the final link shares by name:"
    "$objdump" -h "$object" | grep -B1 LINK_ONCE | grep -v LINK_ONCE | head -5
    ok=0
  fi
  if [ $ok -eq 1 ]; then
    echo "$object: main alone is visible, no section is shared"
  else
    fail=1
  fi
done
exit $fail
