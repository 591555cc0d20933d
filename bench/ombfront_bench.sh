#!/usr/bin/env bash
# ombfront on a generated Ombrane program of about 50,000 lines that checks
# without an error: through check insertion (-stop-after 9, the
# verification-condition generator on) and through translation to C (pass 14,
# the C printed), beside gcc -fsyntax-only on that C (against the run time's
# header, as the run cases compile it) and the preprocessor stand-in alone,
# run side by side: the medians of the runs, the peak resident memory, and
# the ratios as the last lines. Seven runs by default: on a shared machine
# one run's wall time moves by a fifth or more, and the median of three
# moved the ratios by more than most changes do.
#
#   bench/ombfront_bench.sh [build dir] [lines] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
lines=${2:-50000}
runs=${3:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
export PATH="$build/bin:$build/tests:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

for tool in /usr/bin/time gcc bc; do
  command -v "$tool" >/dev/null || { echo "ombfront_bench: needs $tool" >&2; exit 1; }
done

# About 22 lines per group: records and fat-pointer loops, tagged unions
# matched by switch, arithmetic with branches, calls between the groups.
generate() {
  local groups=$(( $1 / 22 ))
  echo 'int printf(const char @fmt, ...) __attribute__((format(printf, 1, 2)));'
  for ((i = 0; i < groups; i++)); do
    case $(( i % 4 )) in
      0) printf 'struct s%d {\n  int a;\n  int *@fat items;\n  struct s%d *next;\n};\n' "$i" "$i"
         printf 'int sum%d(struct s%d *@notnull p) {\n  int t = p->a;\n' "$i" "$i"
         printf '  for (int k = 0; k < numelts(p->items); k++)\n    t += p->items[k];\n'
         printf '  if (p->next != NULL)\n    t += p->next->a;\n  return t;\n}\n'
         printf 'int len%d(struct s%d *`H p) {\n  int n = 0;\n' "$i" "$i"
         printf '  for (; p != NULL; p = p->next)\n    n++;\n  return n;\n}\n\n' ;;
      1) printf 'datatype d%d {\n  K%d(int);\n  L%d(int, int);\n  M%d;\n};\n' "$i" "$i" "$i" "$i"
         printf 'int eval%d(datatype d%d @x) {\n  switch (x) {\n' "$i" "$i"
         printf '  case &K%d(a):\n    return a;\n  case &L%d(a, b):\n    return a * b;\n' "$i" "$i"
         printf '  case &M%d:\n    return 0;\n  }\n}\n' "$i"
         printf 'int use%d(int n) {\n  datatype d%d @x = new L%d(n, n + 1);\n  return eval%d(x);\n}\n\n\n\n\n' \
           "$i" "$i" "$i" "$i" ;;
      2) printf 'int f%d(int x, int *@notnull y) {\n  int r = 0;\n  while (x > 0) {\n' "$i"
         printf '    if (x %% 3 == 0)\n      r += *y;\n    else\n      r -= x;\n    x--;\n  }\n'
         printf '  return r;\n}\n'
         printf 'int g%d(int n) {\n  int buf[8];\n  for (int k = 0; k < 8; k++)\n    buf[k] = k * n;\n' "$i"
         printf '  int z = n;\n  return f%d(buf[n & 7], &z);\n}\n\n\n\n' "$i" ;;
      3) printf 'int h%d(int n) {\n  int *@fat a = new {for k < 16 : k};\n  int t = 0;\n' "$i"
         printf '  for (int k = 0; k < numelts(a); k++)\n    t += a[k];\n'
         printf '  return t + g%d(n) + use%d(n);\n}\n' $(( i - 1 )) $(( i - 2 ))
         printf 'void show%d(int n) {\n  printf("%%d %%d\\n", n, h%d(n));\n}\n' "$i" "$i"
         printf 'const char *@fat name%d = "n%d";\n' "$i" "$i"
         printf 'static int count%d = %d;\n\n\n\n\n\n\n\n\n\n\n' "$i" "$i" ;;
    esac
  done
  printf 'int main() {\n  show3(1);\n  return 0;\n}\n'
}
generate "$lines" > prog.omb

# "seconds peak-KiB" of one run, its output kept in out.txt: the wall-clock
# time to the nanosecond (the one of /usr/bin/time counts hundredths).
run() {
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/time.txt" "$@" > out.txt 2> err.txt || true
  t1=$(date +%s%N)
  echo "$(echo "($t1 - $t0) / 1000000000" | bc -l) $(tail -1 "$work/time.txt")"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The program must check cleanly, and its C must be what gcc accepts.
if ! ombfront -stop-after 14 -print prog.omb > prog.c 2> err.txt; then
  echo "ombfront_bench: the generated program does not check cleanly:" >&2
  head -20 err.txt >&2
  exit 1
fi
cflags=(-m32 -std=gnu11 -fsyntax-only -w -I "$root/runtime")
if ! gcc "${cflags[@]}" prog.c 2> err.txt; then
  echo "ombfront_bench: gcc rejects the C of the generated program:" >&2
  head -20 err.txt >&2
  exit 1
fi

# One run of each in turn, so that a change in the machine's load falls on all.
pre="" chk="" toc="" cc="" chk_mem="" toc_mem="" cc_mem=""
for ((r = 0; r < runs; r++)); do
  pre+="$(run ombrane -E -o pre.omp -x omb prog.omb | cut -d' ' -f1)"$'\n'
  read -r t m < <(run ombfront -stop-after 9 prog.omb); chk+="$t"$'\n'; chk_mem+="$m"$'\n'
  read -r t m < <(run ombfront -stop-after 14 -print prog.omb); toc+="$t"$'\n'; toc_mem+="$m"$'\n'
  read -r t m < <(run gcc "${cflags[@]}" prog.c); cc+="$t"$'\n'; cc_mem+="$m"$'\n'
done
m() { printf '%s' "$1" | median; }
ratio() { echo "$1 / $2" | bc -l; }
echo "program: $(wc -l < prog.omb) lines, $(wc -c < prog.omb) bytes; its C: $(wc -l < prog.c) lines (medians of $runs)"
printf 'preprocessor alone %.3f s\n' "$(m "$pre")"
printf 'ombfront through check insertion (pass 9)  %.3f s, peak %d KiB\n' "$(m "$chk")" "$(m "$chk_mem")"
printf 'ombfront through translation (pass 14)     %.3f s, peak %d KiB\n' "$(m "$toc")" "$(m "$toc_mem")"
printf 'gcc -fsyntax-only on the C                 %.3f s, peak %d KiB\n' "$(m "$cc")" "$(m "$cc_mem")"
printf 'ratio ombfront pass 9 / gcc -fsyntax-only:   %6.2f\n' "$(ratio "$(m "$chk")" "$(m "$cc")")"
printf 'ratio ombfront pass 14 / gcc -fsyntax-only:  %6.2f\n' "$(ratio "$(m "$toc")" "$(m "$cc")")"
printf 'ratio ombfront pass 9 / preprocessor alone:  %6.2f\n' "$(ratio "$(m "$chk")" "$(m "$pre")")"
printf 'ratio peak memory pass 14 / input:           %6.1f\n' "$(ratio "$(m "$toc_mem") * 1024" "$(wc -c < prog.omb)")"
