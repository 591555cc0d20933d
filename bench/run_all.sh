#!/usr/bin/env bash
# Every benchmark of the build (bench/<name>_bench.cpp executables) and every
# bench script, one after another; their ratio lines are printed again at the
# end, each under its benchmark's name.
#
#   bench/run_all.sh [build dir]
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
status=0

collect() {  # name, output file
  echo "$1:" >> "$summary"
  grep -i '^ratio' "$2" | sed 's/^/  /' >> "$summary" || echo "  (no ratios)" >> "$summary"
}

for exe in "$build"/bin/*_bench; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  echo "== $name"
  out=$(mktemp)
  if ! "$exe" 2>&1 | tee "$out"; then status=1; fi
  collect "$name" "$out"
  rm -f "$out"
done
for script in "$here"/*_bench.sh; do
  name=$(basename "$script")
  echo "== $name"
  out=$(mktemp)
  if ! bash "$script" "$build" 2>&1 | tee "$out"; then status=1; fi
  collect "$name" "$out"
  rm -f "$out"
done

echo
echo "== ratios"
cat "$summary"

# The figures the front end is held to, last: ombfront through check
# insertion and through translation against gcc's syntax check of its C,
# the peaks over the input, and how each program shape grows from n to 10n.
echo
echo "== targets"
pick() {  # bench name, pattern
  awk -v b="$1:" -v p="$2" '$0 == b { on = 1; next } /^[^ ]/ { on = 0 } on && index($0, p) { sub(/^ +/, ""); print }' "$summary"
}
pick ombfront_bench.sh 'pass 9 / gcc'
pick ombfront_bench.sh 'pass 14 / gcc'
pick ombfront_bench.sh 'peak memory pass 14 / input'
pick ombdoc_bench.sh 'peak memory / input, large'
for script in "$here"/*_bench.sh; do
  name=$(basename "$script")
  case $name in ombfront_bench.sh|ombdoc_bench.sh) continue ;; esac
  pick "$name" '10n/n'
done
exit $status
