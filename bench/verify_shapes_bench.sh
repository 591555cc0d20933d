#!/usr/bin/env bash
# ombfront through check insertion (-stop-after 9, the verification-condition
# generator on) on program shapes that once cost far more than linear time in
# it, each at a size n and at 10n, side by side: the time and peak resident
# memory of each (the medians of the runs), and their ratios as the last
# lines (near 10 when the cost is linear), then the same through translation
# to C (-stop-after 14). The time and peak through pass 8, everything before
# check insertion, are shown beside them; their difference is too small at n
# to make a ratio of its own. The shapes:
#   calls   nested calls g(g(...g(x)...)), n deep (at 10n nearly all of its time
#           is type checking's, before check insertion, which grows faster than n)
#   ifeq    n statements if (x == i) r = i;
#   fields  s->f0 = 0; s->f1 = 1; ... on a struct of n members (each read of a
#           member walked the chain of updates for its type at each update,
#           and translation found each member's position by a walk)
#   params  a function of n parameters and a call of it (each parameter of
#           its summary was compared with every one chosen before it)
#   fanout  x = g0(x); x = g1(x); ... calls of n functions in one body (every
#           callee's name inside its instantiation was a constant of one hash,
#           and each new one was compared with all those before it)
#   product (x + 0) * (x + 1) * ... n factors (each partial product was
#           brought to normal form, n^2/2 terms; past 256 operands a chain is
#           kept as written, as a sum already was)
#   elseif  if (x == 0) r = 0; else if (x == 1) r = 1; ... n tests (each else
#           branch knew x differs from every constant tested before it, so
#           that relation lists grew with the chain; a list of 128
#           relations takes no more)
#   cond    x ? x ? ... 1 : 0 : 0, n deep
#   and     x && x && ... && x, n operands
#   switch  a switch of n integer cases, each returning
#   dswitch a switch of n datatype cases, each binding a variable (the joins
#           at the returns step only the variables they change; the datatype's
#           duplicate fields, the constructors' positions and span, and the
#           translated clauses' temporaries are found by tables)
#   uswitch a switch over a tagged union of n members, each case binding its
#           member (each member was found by a walk of the members, and each
#           pattern resolved against the list of all of them)
#   sum     s->f0 + s->f1 + ... of an n-member struct (each read made a value
#           of all n members, and each partial sum was sorted into a new
#           chain of terms)
#   blocks  n nested blocks { int vi = vi-1; ... }, each declaring a variable
#           equal to the one before (each declaration searched the whole list
#           of relations, once to forget the new variable and once to add its
#           equality)
#   blocksx the same, each block also assigning to x, which the first of the
#           relations mentions: if (vi < vi-1) x = x + 1;
#   loops   n loops while (x > i) x = x - 1; one after another (every loop
#           left facts about the values x had before it to all later loops;
#           a loop entered with more than 128 facts keeps those about the
#           current values only)
#   forloops n loops for (int ki = 0; ki < numelts(a); ki++) t += a[ki]; one
#           after another (each counter, out of scope after its loop, kept
#           its facts in every later loop's state: past the 128 facts a loop
#           is entered with, it forgets the locals out of scope)
#   loopvars n locals, each incremented in one loop (flow analysis joins the
#           flows at every statement of the loop, and each join built a new
#           dictionary of every local; a join of flows of one shape builds
#           the paths to the locals whose values differ and shares the rest)
#   states  n locals and a loop over a switch whose case i increments local
#           i (the state after the switch is n paths, each binding all n
#           locals: n^2 equalities, which no representation of the paths
#           avoids; each path's conjunction of them was widened from the one
#           below it, copying a path of the set per fact: now each set is
#           made at once from the leaves of the conjunctions; and each join
#           walked side 2's map after each binding to ask whether a logic
#           variable was free there: it now counts the terms holding each;
#           and past 32,768 equalities added by the joins at the statement
#           after the switch, its state is the weakest)
#   arrows  p->next->next-> ... ->v, n arrows (the prover places each term
#           of a query among its nodes by comparing it with those before it,
#           and two chains of reads compared by descending both: the order of
#           two deep records is now kept once worked out, and a refutation
#           gives up past 2^21 steps of placing its terms, each comparison
#           counted as the smaller term's size)
#   chain   n functions, each returning the one before's result plus one (each
#           summary holds its callee's, instantiated at the call, one fact more
#           at each level; a summary of more than 500 logic variables, widened,
#           says nothing, so the chain starts again there)
#
#   bench/verify_shapes_bench.sh [build dir] [scale] [runs]
# scale multiplies every shape's n (default 1).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
scale=${2:-1}
runs=${3:-3}
export PATH="$build/bin:$build/tests:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

for tool in /usr/bin/time bc; do
  command -v "$tool" >/dev/null || { echo "verify_shapes_bench: needs $tool" >&2; exit 1; }
done

# generate_shape SHAPE N: the program of one shape at size N.
generate_shape() {
  local i
  case $1 in
    calls)
      echo 'int g(int x) { return x; }'
      printf 'int f(int x) {\n  return '
      for ((i = 0; i < $2; i++)); do printf 'g('; done
      printf 'x'
      for ((i = 0; i < $2; i++)); do printf ')'; done
      printf ';\n}\n' ;;
    ifeq)
      printf 'int f(int x) {\n  int r = 0;\n'
      for ((i = 0; i < $2; i++)); do echo "  if (x == $i) r = $i;"; done
      printf '  return r;\n}\n' ;;
    cond)
      printf 'int f(int x) {\n  return '
      for ((i = 0; i < $2; i++)); do printf 'x ? '; done
      printf '1'
      for ((i = 0; i < $2; i++)); do printf ' : 0'; done
      printf ';\n}\n' ;;
    and)
      printf 'int f(int x) {\n  return x'
      for ((i = 1; i < $2; i++)); do printf ' && x'; done
      printf ';\n}\n' ;;
    switch)
      echo 'int f(int x) {'
      echo '  switch (x) {'
      for ((i = 0; i < $2; i++)); do echo "  case $i: return 3*$i;"; done
      echo '  default: return 0;'
      echo '  }'
      echo '}' ;;
    dswitch)
      echo 'datatype D {'
      for ((i = 0; i < $2; i++)); do echo "  K$i(int);"; done
      echo '};'
      echo 'int f(datatype D @x) {'
      echo '  switch (x) {'
      for ((i = 0; i < $2; i++)); do echo "  case &K$i(a): return a + $i;"; done
      echo '  }'
      echo '}' ;;
    uswitch)
      echo '@tagged union U {'
      for ((i = 0; i < $2; i++)); do echo "  int m$i;"; done
      echo '};'
      echo 'int f(union U x) {'
      echo '  switch (x) {'
      for ((i = 0; i < $2; i++)); do echo "  case {.m$i = a}: return a + $i;"; done
      echo '  }'
      echo '}' ;;
    sum)
      echo 'struct S {'
      for ((i = 0; i < $2; i++)); do echo "  int f$i;"; done
      echo '};'
      printf 'int g(struct S *s) {\n  return s->f0'
      for ((i = 1; i < $2; i++)); do printf ' + s->f%d' "$i"; done
      printf ';\n}\n' ;;
    blocks | blocksx)
      printf 'int f(int x) {\n  int v0 = x;\n'
      for ((i = 1; i < $2; i++)); do
        echo '{'
        echo "int v$i = v$((i - 1));"
        if [ "$1" = blocksx ]; then echo "if (v$i < v$((i - 1))) x = x + 1;"; fi
      done
      for ((i = 1; i < $2; i++)); do echo '}'; done
      printf '  return x;\n}\n' ;;
    loops)
      echo 'int f(int x) {'
      for ((i = 0; i < $2; i++)); do echo "  while (x > $i) x = x - 1;"; done
      echo '  return x;'
      echo '}' ;;
    fields)
      echo 'struct S {'
      for ((i = 0; i < $2; i++)); do echo "  int f$i;"; done
      echo '};'
      echo 'int g(struct S *@notnull s) {'
      for ((i = 0; i < $2; i++)); do echo "  s->f$i = $i;"; done
      echo '  return s->f0;'
      echo '}' ;;
    params)
      printf 'int f(int p0'
      for ((i = 1; i < $2; i++)); do printf ', int p%d' "$i"; done
      printf ') {\n  return p0;\n}\nint g() {\n  return f(0'
      for ((i = 1; i < $2; i++)); do printf ', %d' "$i"; done
      printf ');\n}\n' ;;
    fanout)
      for ((i = 0; i < $2; i++)); do echo "int g$i(int x) { return x + $i; }"; done
      echo 'int f(int x) {'
      for ((i = 0; i < $2; i++)); do echo "  x = g$i(x);"; done
      echo '  return x;'
      echo '}' ;;
    product)
      echo 'int f(int x) {'
      printf '  return '
      for ((i = 0; i < $2; i++)); do printf '(x + %d) * ' "$i"; done
      echo '1;'
      echo '}' ;;
    elseif)
      echo 'int f(int x) {'
      echo '  int r = 0;'
      echo '  if (x == 0) r = 0;'
      for ((i = 1; i < $2; i++)); do echo "  else if (x == $i) r = $i;"; done
      echo '  return r;'
      echo '}' ;;
    forloops)
      echo 'int f(int *@fat a) {'
      echo '  int t = 0;'
      for ((i = 0; i < $2; i++)); do echo "  for (int k$i = 0; k$i < numelts(a); k$i++) t += a[k$i];"; done
      echo '  return t;'
      echo '}' ;;
    loopvars)
      echo 'int f(int x) {'
      for ((i = 0; i < $2; i++)); do echo "  int v$i = x;"; done
      echo '  while (x > 0) {'
      for ((i = 0; i < $2; i++)); do echo "    v$i = v$i + 1;"; done
      echo '    x--;'
      echo '  }'
      echo '  return v0;'
      echo '}' ;;
    states)
      echo 'int f(int x) {'
      echo '  int s = 0;'
      for ((i = 0; i < $2; i++)); do echo "  int v$i = 0;"; done
      echo '  while (x > 0) {'
      echo '    switch (s) {'
      for ((i = 0; i < $2; i++)); do echo "    case $i: v$i++; s = $(( (i * 7 + 1) % $2 )); break;"; done
      echo '    default: s = 0;'
      echo '    }'
      echo '    x--;'
      echo '  }'
      echo '  return v0;'
      echo '}' ;;
    arrows)
      echo 'struct N { struct N *next; int v; };'
      printf 'int f(struct N *p) {\n  return p'
      for ((i = 0; i < $2; i++)); do printf -- '->next'; done
      printf -- '->v;\n}\n' ;;
    chain)
      echo 'int f0(int x) { return x; }'
      for ((i = 1; i < $2; i++)); do echo "int f$i(int x) { return f$((i - 1))(x) + 1; }"; done ;;
  esac
}

# "seconds peak-KiB" of one run through pass $2: 8 (everything before check
# insertion), 9 (check insertion too) or 14 (translation to C too).
run() {
  local t0 t1
  t0=$(date +%s%N)
  if ! /usr/bin/time -f '%M' -o time.txt ombfront -stop-after "$2" "$1" > /dev/null 2> err.txt; then
    echo "verify_shapes_bench: $1 does not check cleanly:" >&2
    head -20 err.txt >&2
    exit 1
  fi
  t1=$(date +%s%N)
  echo "$(echo "($t1 - $t0) / 1000000000" | bc -l) $(tail -1 time.txt)"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The median of column $2 of file $1.
col() { cut -d' ' -f"$2" "$1" | median; }

ratios=$(mktemp)
ratios14=$(mktemp)
for entry in calls:40 ifeq:1000 cond:1000 and:2000 switch:1000 dswitch:100 uswitch:100 sum:1000 loops:100 blocks:2000 blocksx:2000 forloops:100 loopvars:100 states:30 arrows:100 chain:300 elseif:1000 fields:1000 params:1000 fanout:300 product:300; do
  shape=${entry%%:*}
  n=$(( ${entry#*:} * scale ))
  generate_shape "$shape" "$n" > small.omb
  generate_shape "$shape" $(( 10 * n )) > large.omb
  : > small8.txt; : > small9.txt; : > small14.txt; : > large8.txt; : > large9.txt; : > large14.txt
  for ((r = 0; r < runs; r++)); do
    for stage in 8 9 14; do
      run small.omb $stage >> small$stage.txt
      run large.omb $stage >> large$stage.txt
    done
  done
  ts=$(col small9.txt 1); ms=$(col small9.txt 2); tl=$(col large9.txt 1); ml=$(col large9.txt 2)
  printf '%s at %d: %.3f s, %d KiB; before check insertion %.3f s, %d KiB\n' "$shape" "$n" "$ts" "$ms" \
    "$(col small8.txt 1)" "$(col small8.txt 2)"
  printf '%s at %d: %.3f s, %d KiB; before check insertion %.3f s, %d KiB\n' "$shape" $(( 10 * n )) "$tl" "$ml" \
    "$(col large8.txt 1)" "$(col large8.txt 2)"
  printf 'ratio time 10n/n (%s, through check insertion): %.2f\n' "$shape" "$(echo "$tl / $ts" | bc -l)" >> "$ratios"
  printf 'ratio memory 10n/n (%s, through check insertion): %.2f\n' "$shape" "$(echo "$ml / $ms" | bc -l)" >> "$ratios"
  ts=$(col small14.txt 1); ms=$(col small14.txt 2); tl=$(col large14.txt 1); ml=$(col large14.txt 2)
  printf '%s at %d and %d, through translation: %.3f s, %d KiB; %.3f s, %d KiB\n' "$shape" "$n" $(( 10 * n )) \
    "$ts" "$ms" "$tl" "$ml"
  printf 'ratio time 10n/n (%s, through translation): %.2f\n' "$shape" "$(echo "$tl / $ts" | bc -l)" >> "$ratios14"
  printf 'ratio memory 10n/n (%s, through translation): %.2f\n' "$shape" "$(echo "$ml / $ms" | bc -l)" >> "$ratios14"
done
cat "$ratios" "$ratios14"
rm -f "$ratios" "$ratios14"
