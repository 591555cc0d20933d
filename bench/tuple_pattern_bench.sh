#!/usr/bin/env bash
# ombfront through translation to C (-stop-after 14) on a tuple nested n
# deep taken apart by one let pattern, and on one 10n deep: time and peak
# memory at each, and their ratios as the last lines. The printed C grows as
# n squared (the n-th variable is read through a path n members long), but
# the translated tree shares each path with the next one and is not printed
# here, so translation can cost time and memory linear in n.
#
#   bench/tuple_pattern_bench.sh [build dir] [n] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
export PATH="$build/bin:$build/tests:$PATH"
source "$(dirname "$0")/shape_growth.sh"
nested_let() {
  local pat=z val=0 i
  for ((i = $1; i > 0; i--)); do
    pat="\$(a$i, $pat)"
    val="\$($i, $val)"
  done
  printf 'int f() {\n  let %s = %s;\n  return a1;\n}\n' "$pat" "$val"
}
shape_growth "tuple pattern nested n deep, translation" "${2:-100}" "${3:-3}" nested_let -stop-after 14
