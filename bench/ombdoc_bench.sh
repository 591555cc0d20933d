#!/usr/bin/env bash
# ombdoc on a generated 50,000-line Ombrane file with many documented
# declarations, against the preprocessor stand-in alone on the same file:
# prints both times, their ratio and ombdoc's peak memory.
#
#   bench/ombdoc_bench.sh [build dir] [lines]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
lines=${2:-50000}
export PATH="$build/bin:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# About 10 lines per group of declarations, each documented.
groups=$(( lines / 10 ))
{
  echo '/*** \section*{Generated} */'
  for ((i = 0; i < groups; i++)); do
    case $(( i % 5 )) in
      0) printf 'struct s%d {\n  int a;\n  char *@fat name;\n  struct s%d *next;\n};\n/** A record [s%d] with [a] and a [name]. */\n\n\n\n' "$i" "$i" "$i" ;;
      1) printf 'int f%d(int x, int *@notnull y) {\n  if (x > 0)\n    return x * 2 + *y;\n  return -x;\n}\n/** Doubles [x] and adds [*y]. */\n\n\n\n' "$i" ;;
      2) printf 'typedef unsigned int t%d;\n/** A count. */\nenum e%d { A%d, B%d = 3, C%d };\n/** Three values. */\n\n\n\n\n\n' "$i" "$i" "$i" "$i" "$i" ;;
      3) printf 'datatype d%d {\n  K%d(int);\n  L%d(char *@fat, int);\n  M%d;\n};\n/** A tagged union. */\n\n\n\n' "$i" "$i" "$i" "$i" ;;
      4) printf 'extern int g%d;\n/** A global. */\nvoid h%d(const char *@fat msg, ...);\n/** Prints [msg]. */\nint v%d = %d;\n/** Initialised. */\n\n\n\n' "$i" "$i" "$i" "$i" ;;
    esac
  done
} > big.omb
echo "input: $(wc -l < big.omb) lines, $(wc -c < big.omb) bytes"

now() { date +%s.%N; }
best_of() {  # best of 3 wall-clock times of a command, in seconds
  local best=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(now); "$@" > /dev/null; t1=$(now)
    local t; t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

pre=$(best_of ombrane -E -o pre.omp -x omb big.omb)
doc=$(best_of ombdoc big.omb)
printf 'preprocessor alone: %.3f s\n' "$pre"
printf 'ombdoc:             %.3f s\n' "$doc"
printf 'ratio ombdoc / preprocessor: %.2f\n' "$(echo "$doc / $pre" | bc -l)"
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f 'ombdoc peak memory: %M KiB' ombdoc big.omb > /dev/null
else
  echo "ombdoc peak memory: unknown (install the 'time' package)"
fi
