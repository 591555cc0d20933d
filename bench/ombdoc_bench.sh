#!/usr/bin/env bash
# ombdoc on generated Ombrane files with many documented declarations (about
# 50,000 and 500,000 lines), against the preprocessor stand-in alone on the
# same files, run side by side: the medians of the runs, their ratios, the
# peak resident memory against the input size (also on two pathological
# inputs: a declarator of 100,000 stars, 100,000 lines of syntax errors) and
# how time and memory grow from the smaller file to the larger. The ratios
# are the last lines.
#
#   bench/ombdoc_bench.sh [build dir] [lines] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
lines=${2:-50000}
runs=${3:-3}
export PATH="$build/bin:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

if [ ! -x /usr/bin/time ]; then
  echo "ombdoc_bench: needs /usr/bin/time (the 'time' package) for the memory figures" >&2
  exit 1
fi

# About 10 lines per group of declarations, each documented.
generate() {
  local groups=$(( $1 / 10 ))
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
}
generate "$lines" > small.omb
generate $(( lines * 10 )) > large.omb
{
  printf 'int '
  head -c 100000 /dev/zero | tr '\0' '*'
  printf ' x;\n/** Many stars. */\n'
} > stars.omb
for ((i = 0; i < 100000; i++)); do echo 'int x = = 1;'; done > errors.omb

# "seconds peak-KiB" of one run, its output discarded: the wall-clock time to
# the nanosecond (the one of /usr/bin/time counts hundredths).
run() {
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/time.txt" "$@" > /dev/null 2>&1 || true
  t1=$(date +%s%N)
  echo "$(echo "($t1 - $t0) / 1000000000" | bc -l) $(tail -1 "$work/time.txt")"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
bytes() { wc -c < "$1"; }

# Both tools on one file, one run of each in turn, so that a change in the
# machine's load falls on both; prints "pre-s doc-s doc-peak-KiB" medians.
side_by_side() {
  local f=$1 pre="" doc="" mem=""
  for ((r = 0; r < runs; r++)); do
    pre+="$(run ombrane -E -o pre.omp -x omb "$f" | cut -d' ' -f1)"$'\n'
    local d; d=$(run ombdoc "$f")
    doc+="${d% *}"$'\n'
    mem+="${d#* }"$'\n'
  done
  echo "$(printf '%s' "$pre" | median) $(printf '%s' "$doc" | median) $(printf '%s' "$mem" | median)"
}

read -r s_pre s_doc s_mem < <(side_by_side small.omb)
read -r l_pre l_doc l_mem < <(side_by_side large.omb)
stars_mem=$(run ombdoc stars.omb | cut -d' ' -f2)
errors_mem=$(run ombdoc errors.omb | cut -d' ' -f2)

ratio() { echo "$1 / $2" | bc -l; }
echo "small: $(wc -l < small.omb) lines, $(bytes small.omb) bytes; large: $(wc -l < large.omb) lines, $(bytes large.omb) bytes (medians of $runs)"
printf 'small: preprocessor alone %.3f s, ombdoc %.3f s, ombdoc peak %d KiB\n' "$s_pre" "$s_doc" "$s_mem"
printf 'large: preprocessor alone %.3f s, ombdoc %.3f s, ombdoc peak %d KiB\n' "$l_pre" "$l_doc" "$l_mem"
printf 'stars: %d bytes, ombdoc peak %d KiB; errors: %d bytes, ombdoc peak %d KiB\n' \
  "$(bytes stars.omb)" "$stars_mem" "$(bytes errors.omb)" "$errors_mem"
printf 'ratio ombdoc / preprocessor, small:        %6.2f\n' "$(ratio "$s_doc" "$s_pre")"
printf 'ratio ombdoc / preprocessor, large:        %6.2f\n' "$(ratio "$l_doc" "$l_pre")"
printf 'ratio peak memory / input, small:          %6.1f\n' "$(ratio "$s_mem * 1024" "$(bytes small.omb)")"
printf 'ratio peak memory / input, large:          %6.1f\n' "$(ratio "$l_mem * 1024" "$(bytes large.omb)")"
printf 'ratio peak memory / input, stars:          %6.1f\n' "$(ratio "$stars_mem * 1024" "$(bytes stars.omb)")"
printf 'ratio peak memory / input, syntax errors:  %6.1f\n' "$(ratio "$errors_mem * 1024" "$(bytes errors.omb)")"
printf 'ratio time large / small (10x input):      %6.2f\n' "$(ratio "$l_doc" "$s_doc")"
printf 'ratio memory large / small (10x input):    %6.2f\n' "$(ratio "$l_mem" "$s_mem")"
