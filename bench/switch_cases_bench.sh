#!/usr/bin/env bash
# ombfront through type checking (-stop-after 4) on a switch of n integer
# cases and on one of 10n, side by side: the time and peak resident memory of
# each (the medians of the runs), and their ratios as the last lines (near 10 when the cost is linear).
#
#   bench/switch_cases_bench.sh [build dir] [n] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
n=${2:-2000}
runs=${3:-3}
export PATH="$build/bin:$build/tests:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

for tool in /usr/bin/time bc; do
  command -v "$tool" >/dev/null || { echo "switch_cases_bench: needs $tool" >&2; exit 1; }
done

generate() {
  echo 'int f(int x) {'
  echo '  switch (x) {'
  for ((i = 0; i < $1; i++)); do echo "  case $i: return 3*$i;"; done
  echo '  default: return 0;'
  echo '  }'
  echo '}'
}

# "seconds peak-KiB" of one run through type checking.
run() {
  local t0 t1
  t0=$(date +%s%N)
  if ! /usr/bin/time -f '%M' -o time.txt ombfront -stop-after 4 "$1" > /dev/null 2> err.txt; then
    echo "switch_cases_bench: $1 does not check cleanly:" >&2
    head -20 err.txt >&2
    exit 1
  fi
  t1=$(date +%s%N)
  echo "$(echo "($t1 - $t0) / 1000000000" | bc -l) $(tail -1 time.txt)"
}

generate "$n" > small.omb
generate $(( 10 * n )) > large.omb
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: > small.txt
: > large.txt
for ((r = 0; r < runs; r++)); do
  run small.omb >> small.txt
  run large.omb >> large.txt
done
ts=$(cut -d' ' -f1 small.txt | median)
ms=$(cut -d' ' -f2 small.txt | median)
tl=$(cut -d' ' -f1 large.txt | median)
ml=$(cut -d' ' -f2 large.txt | median)
printf 'switch of %d cases: %.3f s, %d KiB\n' "$n" "$ts" "$ms"
printf 'switch of %d cases: %.3f s, %d KiB\n' $(( 10 * n )) "$tl" "$ml"
printf 'ratio time 10n/n (switch cases, type checking): %.2f\n' "$(echo "$tl / $ts" | bc -l)"
printf 'ratio memory 10n/n (switch cases, type checking): %.2f\n' "$(echo "$ml / $ms" | bc -l)"
