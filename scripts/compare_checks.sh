#!/usr/bin/env bash
# Two builds of ombfront on the same programs: every run case (with the
# options of its first-line comment), the program of bench/ombfront_bench.sh
# and the program shapes of bench/verify_shapes_bench.sh, translated to C with
# -print by each, and the two outputs diffed. The C holds every check that
# check insertion kept, so an empty diff shows that both builds keep and
# remove the same checks. Prints one line per program that differs, and
# "N same, M differ" last; the status is 1 when any differs.
#
#   scripts/compare_checks.sh OLD_OMBFRONT NEW_OMBFRONT [bin dir for ombrane]
set -uo pipefail
old=$(readlink -f "$1")
new=$(readlink -f "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${3:-}" ] && export PATH="$(readlink -f "$3"):$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

same=0
differ=0
# compare NAME FILE ARGS...: both translations of FILE, run in its folder.
compare() {
  local name=$1 file=$2
  shift 2
  local dir
  dir=$(dirname "$file")
  (cd "$dir" && "$old" -print "$@" "$(basename "$file")" > "$work/old.c" 2> "$work/old.err"; echo "status $?" >> "$work/old.err")
  (cd "$dir" && "$new" -print "$@" "$(basename "$file")" > "$work/new.c" 2> "$work/new.err"; echo "status $?" >> "$work/new.err")
  if cmp -s "$work/old.c" "$work/new.c" && cmp -s "$work/old.err" "$work/new.err"; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "differs: $name"
    diff "$work/old.c" "$work/new.c" | head -10
    diff "$work/old.err" "$work/new.err" | head -10
  fi
}

for f in "$root"/tests/cases/run/*.omb; do
  args=$(sed -n '1,/^[^/]/s|^// ARGS:||p' "$f" | head -1)
  # shellcheck disable=SC2086
  compare "run/$(basename "$f")" "$f" $args
done

# The benchmark's program, made by the benchmark's own generator.
mkdir -p "$work/bench"
source <(sed -n '/^generate() {/,/^}/p' "$root/bench/ombfront_bench.sh")
generate 50000 > "$work/bench/prog.omb"
compare "ombfront_bench program" "$work/bench/prog.omb"

# The program shapes, at a size every build checks quickly.
source <(sed -n '/^generate_shape() {/,/^}/p' "$root/bench/verify_shapes_bench.sh")
for shape in calls ifeq cond and switch; do
  generate_shape $shape 150 > "$work/bench/$shape.omb"
  compare "shape $shape" "$work/bench/$shape.omb" -stop-after 9
done

echo "$same same, $differ differ"
[ "$differ" -eq 0 ]
