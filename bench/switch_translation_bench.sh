#!/usr/bin/env bash
# ombfront through translation to C (-stop-after 14) on a switch of n
# integer cases and on one of 10n: time and peak memory at each, and their
# ratios as the last lines (near 10 when the cost is linear). The decision
# tree of such a switch becomes one C switch of n arms.
#
#   bench/switch_translation_bench.sh [build dir] [n] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
export PATH="$build/bin:$build/tests:$PATH"
source "$(dirname "$0")/shape_growth.sh"
switch_cases() {
  local i
  echo 'int f(int x) {'
  echo '  switch (x) {'
  for ((i = 0; i < $1; i++)); do echo "  case $i: return 3*$i;"; done
  echo '  default: return 0;'
  echo '  }'
  echo '}'
}
shape_growth "switch of n integer cases, translation" "${2:-2000}" "${3:-3}" switch_cases -stop-after 14
