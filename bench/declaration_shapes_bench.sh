#!/usr/bin/env bash
# ombfront through translation to C (-stop-after 14) on programs made of many
# global declarations of one kind, each at a size n and at 10n, side by side:
# the time and peak resident memory of each (the medians of the runs), and
# their ratios (near 10 when the cost is linear). Every new global name is
# compared with the enumerators entered before it, and every declaration is
# entered into tables of the global names, so these shapes show a cost that
# grows with the number of declarations met so far. The shapes:
#   enums-globals  n enums of two enumerators, then n global ints
#   enums-fns      n enums of two enumerators, then n functions returning one
#   enum           one enum of n enumerators
#   structs        n structs of two fields
#   unions         n unions of two fields
#   typedefs       n typedefs
#   datatypes      n datatypes of two constructors
#   prototypes     n prototypes, then the n functions they declare
#   externs        n extern ints
#   nested-structs n structs, each holding the one before by value (each
#                  struct's walk for itself meets all those before it, once
#                  each; its kind and its C size are still found by a walk
#                  down the chain, so that this shape grows as n^2)
# and one shape of nested local declarations, through check insertion
# (-stop-after 9):
#   nested-loops   n nested loops while (x > i) { int vi = vi-1; x = x - 1; ... },
#                  each declaring a variable equal to the one before (each
#                  loop's head compares flows holding relations of all the
#                  variables declared around it, and every comparison of two
#                  long relation lists indexed one in a new collected table;
#                  and a full relation list that dropped its oldest relation
#                  to take a new one made the flows at the loop heads change
#                  at every pass: a full list takes no more now)
#
#   bench/declaration_shapes_bench.sh [build dir] [scale] [runs]
# scale multiplies every shape's n (default 1).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
scale=${2:-1}
runs=${3:-3}
export PATH="$build/bin:$build/tests:$PATH"
source "$(dirname "$0")/shape_growth.sh"

# Each prints its program of size $1.
enums_globals() {
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i++) printf "enum E%d { A%d, B%d };\n", i, i, i
    for (i = 0; i < n; i++) printf "int g%d = %d;\n", i, i
  }'
}
enums_fns() {
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i++) printf "enum E%d { A%d, B%d };\n", i, i, i
    for (i = 0; i < n; i++) printf "enum E%d f%d() { return B%d; }\n", i, i, i
  }'
}
one_enum() {
  awk -v n="$1" 'BEGIN {
    print "enum E {"
    for (i = 0; i < n - 1; i++) printf "  A%d,\n", i
    printf "  A%d\n};\n", n - 1
  }'
}
structs() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "struct S%d { int x; int y; };\n", i }'; }
unions() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "union U%d { int x; unsigned y; };\n", i }'; }
typedefs() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "typedef int T%d;\n", i }'; }
datatypes() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "datatype D%d { C%d(int); K%d; };\n", i, i, i }'; }
prototypes() {
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i++) printf "int f%d(int);\n", i
    for (i = 0; i < n; i++) printf "int f%d(int x) { return x + %d; }\n", i, i
  }'
}
externs() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "extern int e%d;\n", i }'; }
nested_structs() {
  awk -v n="$1" 'BEGIN {
    print "struct S0 { int x; };"
    for (i = 1; i < n; i++) printf "struct S%d { struct S%d s; };\n", i, i - 1
  }'
}
nested_loops() {
  awk -v n="$1" 'BEGIN {
    print "int f(int x) {\n  int v0 = x;"
    for (i = 1; i < n; i++) printf "while (x > %d) {\nint v%d = v%d;\nx = x - 1;\n", i, i, i - 1
    for (i = 1; i < n; i++) print "}"
    print "  return x;\n}"
  }'
}

ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
for entry in enums_globals:10000 enums_fns:5000 one_enum:10000 structs:10000 unions:10000 typedefs:20000 \
  datatypes:5000 prototypes:5000 externs:20000 nested_structs:300; do
  shape=${entry%%:*}
  shape_growth "${shape//_/-}" $(( ${entry#*:} * scale )) "$runs" "$shape" -stop-after 14 | tee -a "$ratios" |
    grep -v '^ratio'
done
shape_growth nested-loops $(( 100 * scale )) "$runs" nested_loops -stop-after 9 | tee -a "$ratios" | grep -v '^ratio'
grep '^ratio' "$ratios"
