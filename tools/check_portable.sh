#!/usr/bin/env bash
# Checks the instruction sets of the three engine programs by disassembly:
# the portable build must hold no POPCNT, bit-scan extension or BMI2
# instruction, the POPCNT build must use POPCNT, the BMI2 build PEXT.
# Usage: check_portable.sh PORTABLE POPCNT BMI2 (paths to the programs)
set -euo pipefail
forbidden='\s(popcnt|pext|pdep|tzcnt|lzcnt|blsr|blsi|blsmsk|bzhi|andn|shlx|shrx|sarx|rorx)\s'
count() { objdump -d --no-show-raw-insn "$1" | grep -cE "$2" || true; }
fail=0
n=$(count "$1" "$forbidden")
if [ "$n" -ne 0 ]; then
  echo "portable build $1 holds $n POPCNT/BMI instructions:"
  objdump -d --no-show-raw-insn "$1" | grep -E "$forbidden" | head -5
  fail=1
fi
[ "$(count "$2" '\spopcnt\s')" -gt 0 ] || { echo "POPCNT build $2 holds no popcnt"; fail=1; }
[ "$(count "$3" '\spext\s')" -gt 0 ] || { echo "BMI2 build $3 holds no pext"; fail=1; }
exit $fail
