#!/usr/bin/env bash
# ombfront through type checking (-stop-after 4) on a parameter of type
# int *...* with n stars and with 10n: time and peak memory at each, and
# their ratios as the last lines (near 10 when the cost is linear).
#
#   bench/pointer_stars_bench.sh [build dir] [n] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
export PATH="$build/bin:$build/tests:$PATH"
source "$(dirname "$0")/shape_growth.sh"
stars() {
  printf 'int f(int '
  printf '%*s' "$1" '' | tr ' ' '*'
  printf 'p) {\n  return 0;\n}\n'
}
shape_growth "int *...* parameter, type checking" "${2:-5000}" "${3:-3}" stars -stop-after 4
