# Sourced by the per-shape bench scripts: runs ombfront on a program of one
# shape at size n and at 10n, side by side (one run of each in turn, so a
# change in the machine's load falls on both), and prints the median time
# and peak resident memory of each and their ratios (near 10 when the cost
# is linear in the size).
#
#   shape_growth LABEL N RUNS GENERATOR OMBFRONT-ARGS...
# GENERATOR is a shell function that prints the program of size $1.
shape_growth() {
  local label=$1 n=$2 runs=$3 gen=$4
  shift 4
  for tool in /usr/bin/time bc; do
    command -v "$tool" >/dev/null || { echo "shape_growth: needs $tool" >&2; exit 1; }
  done
  local work
  work=$(mktemp -d)
  "$gen" "$n" > "$work/small.omb"
  "$gen" $(( 10 * n )) > "$work/large.omb"
  : > "$work/small.txt"
  : > "$work/large.txt"
  local r size
  for ((r = 0; r < runs; r++)); do
    for size in small large; do
      local t0 t1
      t0=$(date +%s%N)
      if ! /usr/bin/time -f '%M' -o "$work/time.txt" ombfront "$@" "$work/$size.omb" > /dev/null 2> "$work/err.txt"; then
        echo "shape_growth: the $label program ($size) does not check cleanly:" >&2
        head -20 "$work/err.txt" >&2
        rm -rf "$work"
        exit 1
      fi
      t1=$(date +%s%N)
      echo "$(echo "($t1 - $t0) / 1000000000" | bc -l) $(tail -1 "$work/time.txt")" >> "$work/$size.txt"
    done
  done
  median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  local ts ms tl ml
  ts=$(cut -d' ' -f1 "$work/small.txt" | median)
  ms=$(cut -d' ' -f2 "$work/small.txt" | median)
  tl=$(cut -d' ' -f1 "$work/large.txt" | median)
  ml=$(cut -d' ' -f2 "$work/large.txt" | median)
  rm -rf "$work"
  printf '%s, n = %d: %.3f s, %d KiB\n' "$label" "$n" "$ts" "$ms"
  printf '%s, 10n = %d: %.3f s, %d KiB\n' "$label" $(( 10 * n )) "$tl" "$ml"
  printf 'ratio time 10n/n (%s): %.2f\n' "$label" "$(echo "$tl / $ts" | bc -l)"
  printf 'ratio memory 10n/n (%s): %.2f\n' "$label" "$(echo "$ml / $ms" | bc -l)"
}
