#!/usr/bin/env bash
# ombfront through type checking (-stop-after 4) on nested calls
# g(g(...g(x)...)) n deep and 10n deep: time and peak memory at each, and
# their ratios as the last lines (near 10 when the cost is linear). Every call
# opens a block, so the capability and the type variables in force grow by one
# per level of the nest.
#
#   bench/nested_calls_typecheck_bench.sh [build dir] [n] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
export PATH="$build/bin:$build/tests:$PATH"
source "$(dirname "$0")/shape_growth.sh"
calls() {
  local i
  echo 'int g(int x) { return x; }'
  printf 'int f(int x) {\n  return '
  for ((i = 0; i < $1; i++)); do printf 'g('; done
  printf 'x'
  for ((i = 0; i < $1; i++)); do printf ')'; done
  printf ';\n}\n'
}
shape_growth "nested calls, type checking" "${2:-100}" "${3:-3}" calls -stop-after 4
