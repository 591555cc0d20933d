#!/usr/bin/env bash
# ombfront through translation to C with the C printed (-stop-after 14
# -print), the verification-condition generator off, on n nested if (x)
# and on 10n: time and peak memory at each, and their ratios as the last
# lines. The printed C is indented as deep as it nests, so its size grows as
# n squared and so does the time to write it; the memory stays linear.
#
#   bench/nested_if_bench.sh [build dir] [n] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
export PATH="$build/bin:$build/tests:$PATH"
source "$(dirname "$0")/shape_growth.sh"
nested_if() {
  printf 'int f(int x) {\n  int r = 0;\n'
  for ((i = 0; i < $1; i++)); do printf '  if (x)\n'; done
  printf '  r = 1;\n  return r;\n}\n'
}
shape_growth "nested if, translation and printing" "${2:-2000}" "${3:-3}" nested_if \
  -stop-after 14 -print -checks-pass-flags 0
