"""Random Ombrane programs for the soundness oracle: checks the prover removes must never have been able to fire.

Each unit is one feature (fat, thin, zero-terminated and nullable pointers, local arrays, comprehensions, loops,
tag_t bounds, calls, casts, pointer arithmetic, arrays inside structs, aliasing through calls and globals,
datatypes, exceptions, regions, polymorphic functions). Its accesses are sometimes in bounds and sometimes not,
with bounds and indexes known while compiling or only at run time (through rt(), which the checker cannot see
through). Every access runs inside its own try, so one unit tests many: an access prints the value it read,
or the exception it raised. Apart from the accesses the checks guard, the programs are free of C's undefined
behaviour: values stay small, so no arithmetic overflows, and every loop ends.
"""

import random
import re

PRELUDE = r"""#include <stdio.h>
// Each probe prints what it read, or the exception its access raised.
#define CAUGHT(w) catch { case &Array_bounds: printf("%s: Array_bounds\n", w); break; case &Null_Exception: printf("%s: Null_Exception\n", w); break; }
// Values the checker cannot see through: nothing writes rt_zero.
int rt_zero = 0;
int rt(int x) { return x + rt_zero; }
unsigned rtu(unsigned x) { return x + (unsigned)rt_zero; }
// A thin pointer bounded by a tag, or, when the driver keeps every check, a fat one.
#ifdef ORACLE_EVERY_CHECK
#define TAGGED(n) ?
#else
#define TAGGED(n) *@numelts(n) @notnull
#endif
"""


FAT_NEW = re.compile(r"^int \?(\w+) = new \{for j < (?:rtu\((\d+)\)|(\d+)U) : (.*)\};$")


class Unit:
    def __init__(self, name, lines):
        self.name = name
        self.lines = lines


class Builder:
    """The lines of one unit: helper declarations first, then the body of `void NAME(void)`."""

    def __init__(self, rng, name):
        self.rng, self.name = rng, name
        self.helpers, self.body = [], []
        self.probes = 0
        self.stack_ok = True   # whether the unit's fat pointers may point into the stack (none is stored in the heap)

    def h(self, line):
        self.helpers.append(line)

    def b(self, line):
        # A fat pointer to a new array is sometimes one to a local array instead, which the address sanitizer
        # watches (it does not see inside the collected heap).
        m = FAT_NEW.match(line)
        if m and self.stack_ok and int(m.group(2) or m.group(3)) > 0 and self.rng.random() < 0.35:
            name, count, body = m.group(1), int(m.group(2) or m.group(3)), m.group(4)
            line = "int %s_s[%d] = {for j < %d : %s}; int ?%s = %s_s;" % (name, count, count, body, name, name)
        self.body.append("  " + line)

    def n(self, v, unsigned=False):
        """The integer v written as a constant or as a value known only at run time."""
        if self.rng.random() < 0.5:
            return ("%dU" % v if v >= 0 else "(unsigned)%d" % v) if unsigned else str(v)
        return ("rtu(%d)" % v if v >= 0 else "rtu((unsigned)%d)" % v) if unsigned else "rt(%d)" % v

    def idx(self, v, n, unsigned=False):
        """An index v into n elements: a constant only when it is in bounds, since the checker refuses a constant
        access it can prove out of bounds."""
        if 0 <= v < n:
            return self.n(v, unsigned)
        return ("rtu(%d)" % v if v >= 0 else "rtu((unsigned)%d)" % v) if unsigned else "rt(%d)" % v

    def probe(self, label, expr, fmt="%d", cast="(int)"):
        """A statement that reads expr and prints it, or the exception it raised."""
        self.probes += 1
        tag = "%s.%d %s" % (self.name, self.probes, label)
        fmt_tag = tag.replace("%", "%%")
        self.b('try { printf("%s = %s\\n", %s(%s)); } CAUGHT("%s")' % (fmt_tag, fmt, cast, expr, tag.replace('"', "'")))

    def stmt_probe(self, label, stmts, expr):
        """Statements, then a printed value, inside one try."""
        self.probes += 1
        tag = "%s.%d %s" % (self.name, self.probes, label)
        self.b('try { %s printf("%s = %%d\\n", (int)(%s)); } CAUGHT("%s")' % (stmts, tag.replace("%", "%%"), expr, tag))

    def say(self, fmt, *args):
        self.b('printf("%s.%s\\n"%s);' % (self.name, fmt, "".join(", " + a for a in args)))

    def unit(self):
        lines = list(self.helpers)
        lines.append("void %s(void) {" % self.name)
        lines.extend(self.body)
        lines.append("}")
        return Unit(self.name, lines)


def index_near(rng, n):
    """An index around the edges of a count n: below, at and past both ends, sometimes far."""
    return rng.choice([0, 0, n - 1, n - 1, n, n, n + 1, -1, n // 2, 2 * n + 3, -n - 1, 1000003])


def index_expr(g, n, var="i"):
    """An index expression over the variable var (whose value is near the bounds of n)."""
    rng = g.rng
    m = rng.choice([n, n + 1, max(1, n - 1), 4, 8])
    return rng.choice([
        var, var, var,
        "%s + 1" % var, "%s - 1" % var,
        "%s %% %d" % (var, m),
        "(unsigned)%s %% %dU" % (var, m),
        "%s & %d" % (var, m - 1 if m & (m - 1) == 0 else m),
        "(unsigned char)%s" % var,
        "(signed char)%s" % var,
        "(short)%s" % var,
        "%s / 2" % var,
        "%s * 2" % var,
        "(%s > 0 ? %s : 0)" % (var, var),
        "(%s < %d ? %s : %d)" % (var, n, var, n - 1),
    ])


def array_init(g, n, var="j"):
    rng = g.rng
    if rng.random() < 0.5:
        return "{for %s < %d : (int)%s * %d + %d}" % (var, n, var, rng.randint(1, 5), rng.randint(0, 9))
    return "{" + ", ".join(str(rng.randint(-50, 50)) for _ in range(n)) + "}"


# ---------------------------------------------------------------------------
# Units, one per feature

def u_local_array(g):
    """A local array read with indexes near its bounds, directly and through index arithmetic."""
    rng = g.rng
    n = rng.randint(1, 8)
    g.b("int a[%d] = %s;" % (n, array_init(g, n)))
    for _ in range(rng.randint(3, 7)):
        k = index_near(rng, n)
        v = "i%d" % g.probes
        g.b("int %s = rt(%d);" % (v, k))
        e = index_expr(g, n, v)
        g.probe("a[%s] %s=%d" % (e, v, k), "a[%s]" % e)
    # a constant index straight in the brackets
    k = rng.choice([0, n - 1])
    g.probe("a[%d]" % k, "a[%d]" % k)
    # a write, then a read of the same element
    k = index_near(rng, n)
    g.stmt_probe("write a[%d]" % k, "int w = %s; a[w] = 77;" % g.idx(k, n), "a[w]")
    g.probe("sum", "a[0] + a[%d]" % (n - 1))


GUARDS = [
    ("unsigned", "i < numelts(p)"),
    ("unsigned", "i <= numelts(p)"),
    ("unsigned", "i + 1 < numelts(p)"),
    ("unsigned", "i + 1 <= numelts(p)"),
    ("unsigned", "i - 1 < numelts(p)"),
    ("unsigned", "numelts(p) > i"),
    ("unsigned", "numelts(p) - i > 0"),
    ("unsigned", "i < numelts(p) - 1"),
    ("unsigned", "i != numelts(p)"),
    ("int", "i < numelts(p)"),
    ("int", "i < (int)numelts(p)"),
    ("int", "i >= 0 && i < (int)numelts(p)"),
    ("int", "(unsigned)i < numelts(p)"),
    ("int", "i <= (int)numelts(p) - 1"),
    ("int", "i + 1 < (int)numelts(p)"),
    ("int", "i < (int)numelts(p) && i > -3"),
    ("int", "!(i >= (int)numelts(p))"),
    ("int", "i < 4"),
    ("int", "(unsigned char)i < numelts(p)"),
    ("int", "(unsigned short)i < numelts(p)"),
    ("int", "i % 4 < (int)numelts(p)"),
    ("unsigned", "i / 2 < numelts(p)"),
    ("unsigned", "2 * i < numelts(p)"),
    ("unsigned", "i < numelts(p) || i < 2"),
    ("unsigned", "i < numelts(p) && i < 2"),
    ("unsigned", "i < numelts(p) - 0"),
]


def u_fat_guard(g):
    """A function that tests an index against a fat pointer's count before reading: the test may be wrong."""
    rng = g.rng
    typ, guard = rng.choice(GUARDS)
    access = rng.choice(["p[i]", "p[i]", "p[i - 1]", "p[i + 1]", "*(p + i)", "p[(int)i]"])
    if access == "p[(int)i]" and typ == "int":
        access = "p[i]"
    els = rng.choice(["return -1;", "return p[0];", "return 0;"])
    g.h("int %s_get(int ?p, %s i) {" % (g.name, typ))
    g.h("  if (%s) return %s;" % (guard, access))
    g.h("  %s" % els)
    g.h("}")
    for _ in range(rng.randint(2, 4)):
        n = rng.randint(0, 6)
        if n == 0:
            g.b("int ?p%d = NULL;" % g.probes)
        elif rng.random() < 0.5:
            g.b("int ?p%d = new %s;" % (g.probes, array_init(g, n)))
        else:
            g.b("int ?p%d = new {for j < %s : (int)j + 1};" % (g.probes, g.n(n, unsigned=True)))
        p = "p%d" % g.probes
        for _ in range(rng.randint(1, 3)):
            k = index_near(rng, n) if n else rng.choice([0, 1, -1])
            arg = g.n(k, unsigned=(typ == "unsigned"))
            g.probe("get(%s, %d)" % (p, k), "%s_get(%s, %s)" % (g.name, p, arg))


LOOPS = [
    # (index type, start, condition, step, access)
    ("unsigned", "0", "i < numelts(p)", "i++", "p[i]"),
    ("unsigned", "0", "i <= numelts(p)", "i++", "p[i]"),
    ("unsigned", "0", "i < n", "i++", "p[i]"),
    ("unsigned", "0", "i < numelts(p) && i < n", "i++", "p[i]"),
    ("unsigned", "0", "i < numelts(p) || i < n", "i++", "p[i]"),
    ("unsigned", "0", "i + 1 < numelts(p)", "i++", "p[i + 1]"),
    ("unsigned", "0", "i + 1 < numelts(p)", "i++", "p[i + 2]"),
    ("unsigned", "1", "i < numelts(p)", "i++", "p[i - 1]"),
    ("unsigned", "1", "i <= numelts(p)", "i++", "p[i - 1]"),
    ("unsigned", "0", "i < numelts(p)", "i += 2", "p[i]"),
    ("unsigned", "0", "i < numelts(p)", "i += 2", "p[i + 1]"),
    ("unsigned", "numelts(p)", "i > 0", "i--", "p[i - 1]"),
    ("unsigned", "numelts(p)", "i > 0", "i--", "p[i]"),
    ("int", "0", "i < (int)numelts(p)", "i++", "p[i]"),
    ("int", "(int)numelts(p) - 1", "i >= 0", "i--", "p[i]"),
    ("int", "(int)numelts(p) - 1", "i >= -1", "i--", "p[i]"),
    ("int", "(int)numelts(p)", "i > 0", "i--", "p[i - 1]"),
    ("int", "(int)n", "i >= 0", "i--", "p[i]"),
    ("int", "-1", "i < (int)numelts(p) - 1", "i++", "p[i + 1]"),
    ("int", "-1", "i < (int)numelts(p)", "i++", "p[i]"),
]


def u_loop(g):
    """A loop whose bound the prover must relate to the pointer's count; the body may step past it."""
    rng = g.rng
    typ, start, cond, step, access = rng.choice(LOOPS)
    form = rng.choice(["for", "while", "do"])
    g.h("int %s_sum(int ?p, unsigned n) {" % g.name)
    g.h("  int s = 0;")
    if form == "for":
        g.h("  for (%s i = %s; %s; %s) s += %s;" % (typ, start, cond, step, access))
    elif form == "while":
        g.h("  %s i = %s;" % (typ, start))
        g.h("  while (%s) { s += %s; %s; }" % (cond, access, step))
    else:
        g.h("  %s i = %s;" % (typ, start))
        g.h("  if (%s) do { s += %s; %s; } while (%s);" % (cond, access, step, cond))
    g.h("  return s;")
    g.h("}")
    for _ in range(rng.randint(2, 4)):
        n = rng.randint(0, 6)
        cnt = rng.choice([n, n, n + 1, max(0, n - 1)])
        init = "NULL" if n == 0 and rng.random() < 0.5 else "new {for j < %s : (int)j * 2 + 1}" % g.n(n, unsigned=True)
        g.b("int ?q%d = %s;" % (g.probes, init))
        g.probe("sum(%d, %d)" % (n, cnt), "%s_sum(q%d, %s)" % (g.name, g.probes, g.n(cnt, unsigned=True)))


def u_tag_bound(g):
    """A tag_t parameter as the bound of a loop or a test over a fat pointer: the tag says nothing of the
    pointer's count, so the checks stay unless a test on numelts proves them."""
    rng = g.rng
    guard = rng.choice(["i < n", "i <= n", "i + 1 < n", "i < n && i < numelts(p)", "i < numelts(p) && i < n",
                        "n <= numelts(p) && i < n", "n < numelts(p) && i <= n", "i < n - 1"])
    access = rng.choice(["p[i]", "p[i]", "p[i + 1]", "p[i - 1]", "*(p + i)"])
    g.h("int %s_get(tag_t n, int ?p, unsigned i) {" % g.name)
    g.h("  if (%s) return %s;" % (guard, access))
    g.h("  return -1;")
    g.h("}")
    g.h("int %s_sum(tag_t n, int ?p) {" % g.name)
    g.h("  int s = 0;")
    cond = rng.choice(["i < n", "i <= n", "i + 1 < n", "i < n - 1", "i < n && i < numelts(p)",
                       "i < numelts(p) && i <= n"])
    pre = rng.choice(["", "", "if (n > numelts(p)) return -2; ", "if (n >= numelts(p)) return -2; ",
                      "if (numelts(p) < n) return -2; "])
    g.h("  %sfor (unsigned i = 0; %s; i++) s += p[%s];" % (pre, cond, rng.choice(["i", "i", "i + 1"])))
    g.h("  return s;")
    g.h("}")
    for _ in range(rng.randint(2, 4)):
        n = rng.randint(0, 6)
        t = rng.choice([n, n, n + 1, max(0, n - 1)])
        g.b("int ?p%d = new {for j < %s : (int)j + 1};" % (g.probes, g.n(n, True)))
        p = "p%d" % g.probes
        k = index_near(rng, t) if t else rng.choice([0, 1])
        g.probe("get(%d, %d)" % (t, k), "%s_get(%d, %s, %s)" % (g.name, t, p, g.n(k, unsigned=True)))
        g.probe("sum(%d)" % t, "%s_sum(%d, %s)" % (g.name, t, p))


def u_thin(g):
    """Thin pointers of a constant bound: a fat pointer made thin is checked against the bound it promises."""
    rng = g.rng
    k = rng.randint(1, 5)
    g.h("int %s_get(int *@numelts(%d) @notnull p, int i) {" % (g.name, k))
    g.h("  if (%s) return p[i];" % rng.choice(["i < %d" % k, "i <= %d" % k, "i >= 0 && i < %d" % k,
                                              "(unsigned)i < %dU" % k, "i < %d" % (k + 1), "i != %d" % k]))
    g.h("  return p[0];")
    g.h("}")
    n = rng.randint(0, 7)
    g.b("int ?f = new {for j < %s : (int)j + 100};" % g.n(n, unsigned=True))
    g.stmt_probe("narrow", "int *@numelts(%d) @notnull t = (int *@numelts(%d) @notnull)f;" % (k, k), "t[0]")
    for _ in range(rng.randint(2, 4)):
        i = index_near(rng, k)
        g.stmt_probe("get(%d)" % i, "int *@numelts(%d) @notnull t = (int *@numelts(%d) @notnull)f;" % (k, k),
                     "%s_get(t, %s)" % (g.name, g.n(i)))
    # thin made fat again counts its bound
    g.stmt_probe("widen", "int *@numelts(%d) @notnull t = (int *@numelts(%d) @notnull)f; int ?w = t;" % (k, k),
                 "numelts(w) * 1000 + w[%s]" % g.n(index_near(rng, k)))


def u_zeroterm(g):
    """Zero-terminated arrays: walked to the terminator, indexed, cast to views that exclude the terminator."""
    rng = g.rng
    n = rng.randint(0, 6)
    g.h("int %s_len(const char *@zeroterm s) {" % g.name)
    g.h("  int k = 0;")
    g.h("  while (*s) { s++; k++; }")
    g.h("  return k;")
    g.h("}")
    g.h("char %s_at(char ?@nozeroterm v, int i) { return v[i]; }" % g.name)
    g.b("char ?@zeroterm z = new {for j < %s : (char)('a' + j)};" % g.n(n, unsigned=True))
    g.b("char buf[%d] @zeroterm = {for j < %d : (char)('k' + j)};" % (n + 1, n))
    g.probe("len z", "%s_len(z)" % g.name)
    g.probe("len buf", "%s_len(buf)" % g.name)
    g.probe("numelts z", "numelts(z)")
    for _ in range(rng.randint(2, 4)):
        i = index_near(rng, n + 1)
        which = rng.choice(["z", "buf", "((char ?@nozeroterm)z)"])
        g.probe("%s[%d]" % (which, i), "%s[%s]" % (which, g.n(i)))
    i = index_near(rng, n + 1)
    g.probe("at(z, %d)" % i, "%s_at(z, %s)" % (g.name, g.n(i)))
    i = index_near(rng, n + 1)
    g.stmt_probe("store view %d" % i, "char ?@nozeroterm v = z; v[%s] = 'Q';" % g.n(i), "%s_len(z)" % g.name)
    i = rng.randint(0, n + 2)
    g.stmt_probe("thin +%d" % i, "const char *@zeroterm t = z; t = t + %s;" % g.n(i), "*t")
    g.stmt_probe("thin walk", "const char *@zeroterm t = buf; for (int c = 0; c < %d; c++) t++;" % rng.randint(0, n + 2),
                 "*t")


def u_nullable(g):
    """Nullable pointers, tested or not before a dereference."""
    rng = g.rng
    g.h("struct %s_P { int v; int *w; };" % g.name)
    g.h("struct %s_P *%s_pick(int k) { return k > 2 ? NULL : new %s_P{k * 10, k ? new k : NULL}; }" % (
        g.name, g.name, g.name))
    for _ in range(rng.randint(3, 5)):
        k = rng.randint(0, 4)
        form = rng.choice(["p->v", "(*p).v", "*p->w", "p->w[0]", "p ? p->v : -1", "p && p->w ? *p->w : -2",
                           "p->w ? *p->w : -3", "p[0].v"])
        g.stmt_probe("pick(%d) %s" % (k, form), "struct %s_P *p = %s_pick(%s);" % (g.name, g.name, g.n(k)), form)
    g.stmt_probe("after test", "struct %s_P *p = %s_pick(%s); int x = 0; if (p) x = p->v;" % (
        g.name, g.name, g.n(rng.randint(0, 4))), "x + p->v")


def u_struct_array(g):
    """Arrays inside structs, reached by value, through a pointer and through a call."""
    rng = g.rng
    n = rng.randint(1, 6)
    g.h("struct %s_S { int n; int a[%d]; int ?f; };" % (g.name, n))
    g.h("int %s_get(struct %s_S *@notnull s, int i) {" % (g.name, g.name))
    g.h("  if (%s) return s->a[i];" % rng.choice(["i < s->n", "i < %d" % n, "i >= 0 && i < %d" % n,
                                                 "i <= %d" % n, "i < (int)numelts(s->f)"]))
    g.h("  return -1;")
    g.h("}")
    g.b("struct %s_S s = {%s, %s, new {for j < %s : (int)j}};" % (
        g.name, g.n(rng.choice([n, n + 1, n - 1])), "{" + ", ".join(str(rng.randint(-50, 50)) for _ in range(n)) + "}",
        g.n(rng.randint(0, 7), unsigned=True)))
    g.b("struct %s_S *sp = &s;" % g.name)
    for _ in range(rng.randint(3, 6)):
        i = index_near(rng, n)
        form = rng.choice(["s.a[%s]", "sp->a[%s]", "(*sp).a[%s]", "%s_get(sp, %%s)" % g.name, "s.f[%s]",
                           "sp->f[%s]"])
        g.probe(form % i, form % g.idx(i, n))


def u_alias(g):
    """A test on a pointer, then a call that replaces it (through a global, a struct or a pointer to it)."""
    rng = g.rng
    g.stack_ok = False
    big, small = rng.randint(3, 8), rng.randint(0, 3)
    g.h("int ?%s_g = NULL;" % g.name)
    g.h("struct %s_S { int ?items; };" % g.name)
    g.h("void %s_shrink_g(void) { %s_g = new {for j < %d : (int)j}; }" % (g.name, g.name, small))
    g.h("void %s_shrink_s(struct %s_S @s) { s->items = new {for j < %d : (int)j}; }" % (g.name, g.name, small))
    g.h("void %s_shrink_p(int ?`H @p) { *p = new {for j < %d : (int)j}; }" % (g.name, small))
    g.b("int ?big = new {for j < %d : (int)j + 50};" % big)
    for _ in range(rng.randint(2, 4)):
        i = rng.randint(0, big - 1)
        how = rng.choice(["g", "s", "p", "local", "p2"])
        if how == "g":
            g.stmt_probe("global %d" % i, "%s_g = big; unsigned i = %s; int v = -1; if (i < numelts(%s_g)) { %s_shrink_g(); v = %s_g[i]; }" % (
                g.name, g.n(i, True), g.name, g.name, g.name), "v")
        elif how == "s":
            g.stmt_probe("struct %d" % i, "struct %s_S @s = new %s_S{big}; unsigned i = %s; int v = -1; if (i < numelts(s->items)) { %s_shrink_s(s); v = s->items[i]; }" % (
                g.name, g.name, g.n(i, True), g.name), "v")
        elif how == "p":
            g.stmt_probe("pointer %d" % i, "int ?q = big; unsigned i = %s; int v = -1; if (i < numelts(q)) { %s_shrink_p(&q); v = q[i]; }" % (
                g.n(i, True), g.name), "v")
        elif how == "local":
            g.stmt_probe("local alias %d" % i, "int ?q = big; int ?@r = &q; unsigned i = %s; int v = -1; if (i < numelts(q)) { *r = new {for j < %d : (int)j}; v = q[i]; }" % (
                g.n(i, True), small), "v")
        else:
            g.stmt_probe("index alias %d" % i, "unsigned i = %s; unsigned @ip = &i; int v = -1; if (i < numelts(big)) { *ip = %dU; v = big[i]; }" % (
                g.n(i, True), big + rng.randint(0, 3)), "v")


def u_ptr_arith(g):
    """Fat pointers moved by arithmetic and increments, then read around their new position."""
    rng = g.rng
    n = rng.randint(1, 7)
    g.b("int ?p = new {for j < %s : (int)j * 3};" % g.n(n, unsigned=True))
    for _ in range(rng.randint(3, 6)):
        k = rng.choice([0, 1, n - 1, n, n + 1, -1, 2])
        i = rng.choice([0, -1, 1, n - k, n - k - 1, -k])
        form = rng.choice(["q = p + %s;", "q = p; q += %s;", "q = p - (%s);"])
        if "+=" in form and k == 0:
            # p += 0 reads its 0 as a null pointer of p's type, which checking refuses
            form = "q = p + %s;"
        kk = k if "-" not in form else -k
        move = form % g.n(kk)
        acc = rng.choice(["q[%s]", "*(q + %s)", "q[%s]"]) % g.n(i)
        g.stmt_probe("move %d read %d" % (k, i), "int ?q = NULL; %s" % move, acc)
    steps = rng.randint(0, n + 1)
    g.stmt_probe("steps %d" % steps, "int ?q = p; for (int c = 0; c < %s; c++) q++;" % g.n(steps),
                 "*q + numelts(q)")
    g.stmt_probe("back", "int ?q = p + %s; q--;" % g.n(rng.randint(0, n + 1)), "q[%s]" % g.n(rng.randint(-1, 1)))


def u_casts(g):
    """Pointers cast between thin, fat, zero-terminated and never-null kinds, then used."""
    rng = g.rng
    n = rng.randint(0, 5)
    k = rng.randint(1, 4)
    g.b("int a[%d] = %s;" % (n + 1, array_init(g, n + 1)))
    g.b("int ?f = a;")
    g.b("int ?f2 = f + %s;" % g.n(rng.randint(0, n + 2)))
    g.stmt_probe("to thin %d" % k, "int *@numelts(%d) t = f2;" % k, "t[%s]" % g.idx(rng.randint(0, k - 1), 1))
    g.stmt_probe("to notnull", "int *@notnull t = f2;", "*t")
    g.stmt_probe("to thin and back", "int *@numelts(%d) @notnull t = (int *@numelts(%d) @notnull)f2; int ?w = t;" % (k, k),
                 "w[%s]" % g.idx(index_near(rng, k), k))
    m = min(k, n + 1)
    g.stmt_probe("thin of array", "int *@numelts(%d) t = a;" % m, "t[%s]" % g.idx(index_near(rng, m), m))
    g.stmt_probe("numelts f2", "", "numelts(f2)")
    g.b("char ?@zeroterm z = new {for j < %s : (char)('a' + j)};" % g.n(n, True))
    g.stmt_probe("zt to thin", "char *@zeroterm t = z;", "t[%s]" % g.idx(index_near(rng, n + 1), 1))
    g.stmt_probe("zt fat view", "char ?@nozeroterm v = (char ?@nozeroterm)z;", "numelts(v) * 100 + v[%s]" % g.idx(index_near(rng, n + 1), 0))


def u_datatype(g):
    """A datatype with fat pointers in its constructors, matched by a switch, the bound fields indexed."""
    rng = g.rng
    t = g.name + "_T"
    g.h("datatype %s { %s_A(int); %s_B(int ?); %s_C; %s_D(int, int ?); };" % (t, t, t, t, t))
    g.h("int %s_get(datatype %s @t, int i) {" % (g.name, t))
    g.h("  switch (t) {")
    g.h("  case &%s_A(x): return x;" % t)
    g.h("  case &%s_B(p): return p[i];" % t)
    g.h("  case &%s_C: return -7;" % t)
    g.h("  case &%s_D(k, p) && %s: return p[k];" % (t, rng.choice(["k < numelts(p)", "k <= numelts(p)",
                                                                   "k >= 0", "k < (int)numelts(p)", "k + 1 < numelts(p)"])))
    g.h("  case &%s_D(k, p): return p[i];" % t)
    g.h("  }")
    g.h("}")
    for _ in range(rng.randint(3, 5)):
        n = rng.randint(0, 4)
        c = rng.choice(["A", "B", "C", "D", "D", "B"])
        if c == "A":
            v = "new %s_A(%d)" % (t, rng.randint(-9, 9))
        elif c == "B":
            v = "new %s_B(new {for j < %s : (int)j + 20})" % (t, g.n(n, True))
        elif c == "C":
            v = "new %s_C" % t
        else:
            v = "new %s_D(%s, new {for j < %s : (int)j + 30})" % (t, g.n(index_near(rng, n)), g.n(n, True))
        i = index_near(rng, n)
        g.probe("%s %d" % (c, i), "%s_get(%s, %s)" % (g.name, v, g.n(i)))


def u_exceptions(g):
    """Indexes changed inside a try before an exception leaves it; the accesses after must know they changed."""
    rng = g.rng
    e = g.name + "_E"
    n = rng.randint(1, 5)
    g.h("datatype exn { %s(int); };" % e)
    g.h("void %s_throw_if(int k) { if (k > 0) throw new %s(k); }" % (g.name, e))
    g.h("int %s_at(int ?p, int i) { return p[i]; }" % g.name)
    g.b("int ?p = new {for j < %d : (int)j + 1};" % n)
    for _ in range(rng.randint(2, 4)):
        big = rng.choice([n, n + 1, 100])
        thrower = rng.choice(["%s_throw_if(%s);" % (g.name, g.n(rng.randint(0, 1))),
                              "%s_at(p, %s);" % (g.name, g.n(index_near(rng, n))),
                              "throw new %s(1);" % e])
        g.b("unsigned i%d = 0;" % g.probes)
        g.b("try { i%d = %dU; %s i%d = 0; } catch { case &%s(x): printf(\"%s thrown %%d\\n\", x); break; case &Array_bounds: printf(\"%s bounds\\n\"); break; }" % (
            g.probes, big, thrower, g.probes, e, g.name, g.name))
        g.probe("p[i] after try", "p[i%d]" % g.probes)
        g.probe("guarded", "i%d < numelts(p) ? p[i%d] : -1" % (g.probes - 1, g.probes - 1))


def u_region(g):
    """Arrays allocated in a region of a block, read inside the block."""
    rng = g.rng
    n = rng.randint(0, 5)
    g.h("int %s_sum(region_t<`r> r, unsigned n, unsigned m) {" % g.name)
    g.h("  int ?`r a = rnew(r) {for j < n : (int)j * 2};")
    g.h("  int s = 0;")
    g.h("  for (unsigned i = 0; i < %s; i++) s += a[i];" % rng.choice(["numelts(a)", "n", "m", "m && i < n"]))
    g.h("  return s;")
    g.h("}")
    g.b("{")
    g.b("  region r;")
    g.b("  int ?`r a = rnew(r) {for j < %s : (int)j + 5};" % g.n(n, True))
    for _ in range(rng.randint(2, 3)):
        i = index_near(rng, n)
        g.b('  try { printf("%s.%d a[%d] = %%d\\n", a[%s]); } CAUGHT("%s.%d a[%d]")' % (g.name, g.probes, i, g.n(i), g.name, g.probes, i))
        g.probes += 1
    m = rng.choice([n, n + 1, max(0, n - 1)])
    g.b('  try { printf("%s.%d sum = %%d\\n", %s_sum(r, %s, %s)); } CAUGHT("%s.%d sum")' % (
        g.name, g.probes, g.name, g.n(n, True), g.n(m, True), g.name, g.probes))
    g.probes += 1
    g.b("}")


def u_poly(g):
    """Polymorphic functions over fat pointers of any boxed type, used at two types."""
    rng = g.rng
    g.h("`a %s_at(`a ?p, int i) { return p[i]; }" % g.name)
    g.h("`a %s_last(`a ?p) { return p[numelts(p) - 1]; }" % g.name)
    g.h("`a %s_guarded(`a ?p, unsigned i, `a d) { if (%s) return p[i]; return d; }" % (
        g.name, rng.choice(["i < numelts(p)", "i <= numelts(p)", "i + 1 < numelts(p)", "i < numelts(p) + 1"])))
    n = rng.randint(0, 4)
    g.b("int ?ints = new {for j < %s : (int)j + 1};" % g.n(n, True))
    g.b("int *@notnull ?ptrs = new {for j < %s : new (int)(j * 10)};" % g.n(n, True))
    for _ in range(rng.randint(2, 4)):
        i = index_near(rng, n)
        which = rng.choice(["at(ints", "at(ptrs", "guarded(ints", "guarded(ptrs"])
        if which.startswith("at"):
            e = "%s_%s, %s)" % (g.name, which, g.n(i))
        else:
            e = "%s_%s, %s, %s)" % (g.name, which, g.n(i, True), "-1" if "ints" in which else "new -1")
        g.probe("%s %d" % (which, i), ("*" if "ptrs" in which else "") + e)
    g.probe("last ints", "%s_last(ints)" % g.name)



def c_value(op, v, n):
    """What the index expression op (as index_forms writes it) gives for v in C, or None when it is not a valid
    C int computation."""
    return op[1](v, n)


def u_guard_local(g):
    """Tests and accesses in one function, on a local array of a constant count or a fat pointer of a count known
    only at run time: the prover must relate the test to the access it guards, and not to the one after."""
    rng = g.rng
    n = rng.randint(1, 7)
    fat = rng.random() < 0.5
    if fat:
        g.b("int ?a = new {for j < %s : (int)j * 5 + 1};" % g.n(n, True))
        cnt = "numelts(a)"
    else:
        g.b("int a[%d] = %s;" % (n, array_init(g, n)))
        cnt = str(n) if rng.random() < 0.5 else "numelts(a)"
    for _ in range(rng.randint(3, 6)):
        typ = rng.choice(["int", "unsigned"])
        k = index_near(rng, n) if typ == "int" else rng.choice(
            [index_near(rng, n), 0xFFFFFFFF, 0x80000000, 0xFFFFFFFE])
        init = ("rt(%d)" % k) if typ == "int" else ("rtu(%dU)" % k if k >= 0 else "rtu((unsigned)%d)" % k)
        c = cnt if typ == "unsigned" else "(int)" + cnt
        guard = rng.choice([
            "i < %s" % c, "i <= %s" % c, "i + 1 < %s" % c, "i + 1 <= %s" % c, "i - 1 < %s" % c,
            "i < %s - 1" % c, "%s > i" % c, "!(i >= %s)" % c, "i < %s && i != 2" % c, "i != %s" % c,
            "i < %s || i == 0" % c, "(i < %s) == 1" % c, "i * 2 < %s" % c, "i / 2 < %s" % c,
            "i < 3", "i <= 3", "i >= 1 && i <= %s" % c, "i > 0 && i - 1 < %s" % c,
        ])
        if typ == "int" and ("i * 2" in guard):
            guard = guard.replace("i * 2", "i / 2")
        access = rng.choice(["a[i]", "a[i]", "a[i - 1]", "a[i + 1]", "a[i / 2]", "a[i %% %d]" % n])
        shape = rng.choice(["if", "ifelse", "early", "neg", "nested", "cond", "while"])
        if shape == "if":
            body = "%s i = %s; int v = -1; if (%s) v = %s;" % (typ, init, guard, access)
        elif shape == "ifelse":
            body = "%s i = %s; int v = -1; if (%s) v = %s; else v = a[0] - 1000;" % (typ, init, guard, access)
        elif shape == "early":
            body = "%s i = %s; int v = -1; do { if (!(%s)) break; v = %s; } while (0);" % (typ, init, guard, access)
        elif shape == "neg":
            body = "%s i = %s; int v = -1; if (!(%s)) v = -2; else v = %s;" % (typ, init, guard, access)
        elif shape == "nested":
            body = "%s i = %s; int v = -1; if (i != %s) { if (%s) v = %s; }" % (typ, init, rng.randint(0, n), guard, access)
        elif shape == "cond":
            body = "%s i = %s; int v = (%s) ? %s : -3;" % (typ, init, guard, access)
        else:
            body = "%s i = %s; int v = -1; while (%s) { v = %s; break; }" % (typ, init, guard, access)
        g.stmt_probe("%s i=%d if %s then %s" % (shape, k if k < 0x80000000 else k - 0x100000000, guard, access),
                     body, "v")


def u_modify(g):
    """An index tested, then changed before the access: by assignment, an operator, a call through a pointer,
    a switch or a loop; the test no longer holds for the new value."""
    rng = g.rng
    n = rng.randint(2, 7)
    g.h("void %s_set(unsigned @p, unsigned v) { *p = v; }" % g.name)
    g.h("unsigned %s_bump(unsigned @p) { *p = *p + %dU; return *p; }" % (g.name, rng.randint(0, 3)))
    g.b("int a[%d] = %s;" % (n, array_init(g, n)))
    g.b("int ?f = new {for j < %s : (int)j + 40};" % g.n(n, True))
    for _ in range(rng.randint(3, 6)):
        arr = rng.choice(["a", "f"])
        i0 = rng.randint(0, n - 1)
        d = rng.choice([1, n - 1 - i0, n - i0, 2, 0])
        change = rng.choice([
            "i = i + %s;" % g.n(d, True),
            "i += %dU;" % d if d else "i++;",
            "i++;", "i--;", "i <<= 1;", "i |= %dU;" % rng.randint(1, 4), "i ^= 1U;", "i = i & %dU;" % rng.randint(0, 7),
            "%s_set(&i, %s);" % (g.name, g.n(rng.randint(0, n + 1), True)),
            "%s_bump(&i);" % g.name,
            "j = %s_bump(&i);" % g.name,
            "switch (rt(%d)) { case 0: i = %dU; case 1: i += %dU; break; default: i = 0; }" % (
                rng.randint(0, 2), rng.randint(0, n), rng.randint(0, 2)),
            "for (unsigned k = 0; k < %s; k++) i++;" % g.n(rng.randint(0, 3), True),
            "i = rt(%d) ? %dU : i;" % (rng.randint(0, 1), rng.randint(0, n + 1)),
            "{ unsigned @q = &i; *q = *q + %dU; }" % rng.randint(0, 2),
        ])
        cnt = "numelts(%s)" % arr
        access = rng.choice(["%s[i]", "%s[j]", "%s[i]"]) % arr
        body = "unsigned i = %s; unsigned j = i; int v = -1; if (i < %s) { %s v = %s; }" % (g.n(i0, True), cnt, change, access)
        g.stmt_probe("i=%d then %s %s" % (i0, change, access), body, "v")


def u_summary(g):
    """Indexes computed by helper functions: the prover's summary of a helper must say what it returns, no more."""
    rng = g.rng
    forms = [
        "return n - 1;", "return n;", "return n ? k % n : 0;", "return n / 2;", "return k < n ? k : n - 1;",
        "return k < n ? k : n;", "return k & 3;", "return (unsigned char)k;", "return k > n ? n : k;",
        "if (k >= n) return 0; return k;", "if (k > n) return 0; return k;", "if (k >= n) throw new Array_bounds; return k;",
        "unsigned r = 0; while (r + 1 < n && r < k) r++; return r;",
        "unsigned r = 0; while (r < n && r < k) r++; return r;",
        "return n - k;", "return k + 1 < n ? k + 1 : 0;", "return k - 1;",
        "%s_g = k; return n - 1;" % g.name,
    ]
    static = rng.choice(["", "static "])
    g.h("unsigned %s_g = 0;" % g.name)
    chosen = rng.sample(forms, 3)
    for m, form in enumerate(chosen):
        g.h("%sunsigned %s_idx%d(unsigned n, unsigned k) { %s }" % (static, g.name, m, form))
    if rng.random() < 0.3:
        # one of them also escapes through a function pointer
        g.h("unsigned (*%s_fp)(unsigned, unsigned) = %s_idx0;" % (g.name, g.name))
    for _ in range(rng.randint(3, 6)):
        n = rng.randint(0, 6)
        m = rng.randrange(3)
        k = rng.choice([index_near(rng, max(n, 1)), 0, 1, 0xFFFFFFFF])
        kk = ("rtu(%dU)" % k) if rng.random() < 0.6 else "%dU" % k
        arr = rng.choice(["fat", "fat", "local"])
        if arr == "fat" or n == 0:
            decl = "int ?p = new {for j < %s : (int)j + 1};" % g.n(n, True)
        else:
            decl = "int p[%d] = %s;" % (n, array_init(g, n))
        use = rng.choice(["p[%s_idx%d(numelts(p), %s)]", "p[%s_idx%d(numelts(p), %s)] + p[0]",
                          "(%s_idx%d(numelts(p), %s) < numelts(p) ? 1 : 0)"]) % (g.name, m, kk)
        if "+ p[0]" in use and n == 0:
            use = use.replace(" + p[0]", "")
        g.stmt_probe("idx%d(%d, %d)" % (m, n, k if k < 0x80000000 else -1), "%s" % decl, use)


def u_global_index(g):
    """A global array read at a global index that a call between the test and the access changes."""
    rng = g.rng
    n = rng.randint(1, 6)
    g.h("int %s_a[%d] = {%s};" % (g.name, n, ", ".join(str(rng.randint(0, 99)) for _ in range(n))))
    g.h("unsigned %s_i = 0;" % g.name)
    g.h("int ?%s_p = NULL;" % g.name)
    g.h("void %s_move(unsigned d) { %s_i += d; }" % (g.name, g.name))
    g.h("void %s_swap(unsigned m) { %s_p = new {for j < m : (int)j}; }" % (g.name, g.name))
    g.h("int %s_read(void) { return %s_a[%s_i]; }" % (g.name, g.name, g.name))
    for _ in range(rng.randint(3, 5)):
        i = rng.randint(0, n - 1)
        d = rng.choice([0, 1, n - i, 2])
        what = rng.choice(["a", "a", "p", "read"])
        if what == "a":
            body = "%s_i = %s; int v = -1; if (%s_i < %d) { %s_move(%s); v = %s_a[%s_i]; }" % (
                g.name, g.n(i, True), g.name, n, g.name, g.n(d, True), g.name, g.name)
        elif what == "read":
            body = "%s_i = %s; int v = -1; if (%s_i < %d) { %s_move(%s); v = %s_read(); }" % (
                g.name, g.n(i, True), g.name, n, g.name, g.n(d, True), g.name)
        else:
            m = rng.randint(0, n)
            body = "%s_p = new {for j < %dU : (int)j * 2}; %s_i = %s; int v = -1; if (%s_i < numelts(%s_p)) { %s_swap(%s); v = %s_p[%s_i]; }" % (
                g.name, n, g.name, g.n(i, True), g.name, g.name, g.name, g.n(m, True), g.name, g.name)
        g.stmt_probe("%s i=%d d=%d" % (what, i, d), body, "v")


def u_nested_fn(g):
    """A nested function that changes an index or an array of its enclosing function between a test and an
    access."""
    rng = g.rng
    n = rng.randint(2, 6)
    i = rng.randint(0, n - 1)
    g.h("int %s_run(unsigned i0, unsigned m) {" % g.name)
    g.h("  unsigned i = i0;")
    g.h("  int ?a = new {for j < %dU : (int)j + 3};" % n)
    g.h("  void step() { i = i + m; }")
    g.h("  void shrink() { a = new {for j < m : (int)j}; }")
    g.h("  void nothing() { }")
    # the nested names repeat in every unit of this kind: a call must find the summary of its own namesake
    g.h("  void again() { %s(); }" % rng.choice(["step", "shrink", "nothing"]))
    g.h("  if (i < numelts(a)) { %s(); return a[i]; }" % rng.choice(["step", "shrink", "nothing", "again", "again"]))
    g.h("  return -1;")
    g.h("}")
    for _ in range(rng.randint(2, 4)):
        g.probe("run(%d)" % i, "%s_run(%s, %s)" % (g.name, g.n(rng.randint(0, n - 1), True), g.n(rng.randint(0, n), True)))


def u_two_vars(g):
    """Bounds through a second variable: i below j, j below the count; and loops with two counters."""
    rng = g.rng
    n = rng.randint(1, 6)
    g.b("int ?p = new {for j < %s : (int)j + 7};" % g.n(n, True))
    for _ in range(rng.randint(3, 5)):
        i, j = rng.randint(0, n + 1), rng.randint(0, n + 1)
        guard = rng.choice(["i < j && j <= numelts(p)", "i <= j && j < numelts(p)", "i < j && j < numelts(p) + 1",
                            "i <= j && j <= numelts(p)", "j <= numelts(p) && i < j", "i + j < numelts(p)",
                            "i < numelts(p) - j", "j < numelts(p) && i <= j"])
        access = rng.choice(["p[i]", "p[j]", "p[i + j]", "p[j - 1]"])
        g.stmt_probe("i=%d j=%d %s %s" % (i, j, guard, access),
                     "unsigned i = %s, j = %s; int v = -1; if (%s) v = %s;" % (g.n(i, True), g.n(j, True), guard, access), "v")
    k = rng.randint(0, n + 2)
    g.stmt_probe("counters %d" % k, "unsigned j = 0; int s = 0; for (unsigned i = 0; i < numelts(p); i++) { j += %s; } s = p[j / %d];" % (
        g.n(rng.randint(0, 2), True), rng.randint(1, 3)), "s")
    g.stmt_probe("countdown", "int s = 0; for (unsigned i = numelts(p); i-- > %s;) s += p[i];" % g.n(rng.randint(0, 1), True), "s")


def u_matrix(g):
    """Two-dimensional local arrays and arrays of fat pointers, indexed in both dimensions."""
    rng = g.rng
    r, c = rng.randint(1, 4), rng.randint(1, 4)
    g.b("int m[%d][%d] = {%s};" % (r, c, ", ".join("{" + ", ".join(str(rng.randint(0, 99)) for _ in range(c)) + "}"
                                              for _ in range(r))))
    g.b("int ?rows[%d] = {%s};" % (r, ", ".join("new {for j < %s : (int)j + %d}" % (g.n(rng.randint(0, c + 1), True), 10 * k)
                                            for k in range(r))))
    for _ in range(rng.randint(3, 6)):
        i, j = index_near(rng, r), index_near(rng, c)
        form = rng.choice(["m[i][j]", "rows[i][j]", "m[j][i]", "(i < %d && j < %d ? m[i][j] : -1)" % (r, c),
                           "(i < %d && j < numelts(rows[i]) ? rows[i][j] : -1)" % r,
                           "(j < numelts(rows[0]) ? rows[0][j] : -1)"])
        g.stmt_probe("i=%d j=%d %s" % (i, j, form), "int i = rt(%d), j = rt(%d);" % (i, j), form)


def u_memory_alias(g):
    """An index kept in memory (an array element, a struct member, a copy of a struct) is tested, then a write
    through another name for the same memory changes it before the access."""
    rng = g.rng
    g.stack_ok = False
    n = rng.randint(1, 6)
    g.h("struct %s_B { unsigned i; int ?p; };" % g.name)
    g.b("int ?p = new {for j < %s : (int)j + 60};" % g.n(n, True))
    g.b("int ?small = new {for j < %s : (int)j};" % g.n(rng.randint(0, 2), True))
    for _ in range(rng.randint(3, 6)):
        i = rng.randint(0, n - 1)
        big = rng.choice([n, n + 1, 100, i])
        form = rng.choice(["array", "array", "member", "member", "copy", "fatmember", "fatcopy", "swapvars"])
        if form == "array":
            k = rng.choice([0, 1])
            body = "unsigned ix[2] = {%s, 0}; unsigned k = %s; int v = -1; if (ix[0] < numelts(p)) { ix[k] = %dU; v = p[ix[0]]; }" % (
                g.n(i, True), g.n(k, True), big)
            label = "array k=%d" % k
        elif form == "member":
            body = "struct %s_B b = {%s, p}; struct %s_B @bp = &b; int v = -1; if (b.i < numelts(b.p)) { bp->i = %dU; v = b.p[b.i]; }" % (
                g.name, g.n(i, True), g.name, big)
            label = "member"
        elif form == "copy":
            body = "struct %s_B b = {%s, p}; struct %s_B c = b; int v = -1; if (c.i < numelts(p)) { b.i = %dU; v = p[c.i] + p[b.i]; }" % (
                g.name, g.n(i, True), g.name, big)
            label = "copy"
        elif form == "fatmember":
            body = "struct %s_B b = {%s, p}; struct %s_B @bp = &b; int v = -1; if (b.i < numelts(b.p)) { bp->p = small; v = b.p[b.i]; }" % (
                g.name, g.n(i, True), g.name)
            label = "fat member"
        elif form == "fatcopy":
            body = "struct %s_B b = {%s, p}; struct %s_B c = b; int v = -1; if (c.i < numelts(c.p)) { c.p = small; v = b.p[c.i]; v += c.p[c.i]; }" % (
                g.name, g.n(i, True), g.name)
            label = "fat copy"
        else:
            body = "int ?q = p; int ?r = small; unsigned i = %s; int v = -1; if (i < numelts(q)) { int ?t = q; q = r; r = t; v = r[i] + q[i]; }" % (
                g.n(i, True))
            label = "swapped"
        g.stmt_probe("%s i=%d big=%d" % (label, i, big), body, "v")


def u_goto(g):
    """Loops written with goto and labels, where the prover must join the states of the jumps."""
    rng = g.rng
    n = rng.randint(1, 6)
    cond = rng.choice(["i < numelts(p)", "i <= numelts(p)", "i + 1 < numelts(p)", "i < n"])
    step = rng.choice(["i++;", "i += 2;", "i++;"])
    g.h("int %s_walk(int ?p, unsigned n) {" % g.name)
    g.h("  unsigned i = 0;")
    g.h("  int s = 0;")
    g.h("again:")
    g.h("  if (!(%s)) goto done;" % cond)
    g.h("  s += p[%s];" % rng.choice(["i", "i", "i + 1"]))
    g.h("  %s" % step)
    g.h("  goto again;")
    g.h("done:")
    g.h("  return s;")
    g.h("}")
    for _ in range(rng.randint(2, 3)):
        m = rng.randint(0, n)
        g.b("int ?p%d = new {for j < %s : (int)j + 1};" % (g.probes, g.n(m, True)))
        g.probe("walk(%d)" % m, "%s_walk(p%d, %s)" % (g.name, g.probes, g.n(rng.choice([m, m + 1, max(0, m - 1)]), True)))


def u_loop_local(g):
    """Loops over local arrays of a constant count, with breaks, continues and a counter changed in the body."""
    rng = g.rng
    n = rng.randint(1, 7)
    g.b("int a[%d] = %s;" % (n, array_init(g, n)))
    for _ in range(rng.randint(2, 4)):
        lim = rng.choice([n, n, n + 1, n - 1, 10])
        shape = rng.choice([
            "for (unsigned i = 0; i < %s; i++) { if (i >= %s) break; s += a[i]; }" % (g.n(10, True), g.n(rng.choice([n, n + 1]), True)),
            "for (unsigned i = 0; i < %s; i++) s += a[i];" % g.n(lim, True),
            "for (unsigned i = 0; i < %d; i++) { if (i == %s) continue; s += a[i]; }" % (lim, g.n(rng.randint(0, n), True)),
            "unsigned i = 0; while (1) { if (i == %s) break; s += a[i]; i++; }" % g.n(lim, True),
            "for (unsigned i = 0; i < %d; i++) { s += a[i]; if (s > %d) i++; }" % (n, rng.randint(0, 100)),
            "for (unsigned i = %d; i > 0; i--) s += a[i - 1];" % lim,
            "for (int i = %d; i >= 0; i--) s += a[i];" % (lim - 1),
            "for (unsigned i = 0, j = %d; i < j; i++, j--) s += a[i] + a[j - 1];" % lim,
            "for (unsigned i = 0; i * i < %s; i++) s += a[i];" % g.n(lim, True),
            "for (unsigned i = 1; i < %d; i *= 2) s += a[i];" % lim,
            "unsigned i = %s; do { s += a[i]; } while (i-- > 0);" % g.n(rng.randint(0, lim), True),
        ])
        g.stmt_probe("loop %s" % shape.split("{")[0][:60], "int s = 0; %s" % shape, "s")


INT_TYPES = ["unsigned char", "signed char", "char", "unsigned short", "short", "int", "unsigned", "long",
             "unsigned long", "long long", "unsigned long long"]


def u_narrowing(g):
    """A value copied into a variable of another integer type (narrower, wider, of the other sign): the test is on
    one, the access on the other, which need not hold the same value."""
    rng = g.rng
    n = rng.randint(1, 6)
    g.b("int a[%d] = %s;" % (n, array_init(g, n)))
    g.b("int ?f = new {for j < %s : (int)j + 30};" % g.n(n, True))
    for _ in range(rng.randint(3, 6)):
        t1, t2 = rng.choice(INT_TYPES), rng.choice(INT_TYPES)
        v = rng.choice([index_near(rng, n), 256 + rng.randint(0, n), 65536 + rng.randint(0, n), -1, -256,
                        0x80000000 + rng.randint(0, 2), 255, 128, 127])
        src = "rt(%d)" % v if -0x80000000 <= v < 0x80000000 else "(int)rtu(%dU)" % v
        arr = rng.choice(["a", "f"])
        cnt = rng.choice(["numelts(%s)" % arr, str(n) if arr == "a" else "numelts(%s)" % arr])
        direction = rng.choice(["x", "y"])
        test, use = ("x", "y") if direction == "x" else ("y", "x")
        form = rng.choice(["%s < %s", "%s <= %s - 1", "%s >= 0 && %s < %s", "(unsigned)%s < %s"])
        if form.count("%s") == 3:
            guard = form % (test, test, cnt)
        else:
            guard = form % (test, cnt)
        body = "%s x = (%s)%s; %s y = x; int v = -1; if (%s) v = %s[%s];" % (t1, t1, src, t2, guard, arr, use)
        g.stmt_probe("%s x=%d, %s y; if (%s) %s[%s]" % (t1, v, t2, guard, arr, use), body, "v")


def u_pointer_walk(g):
    """Fat pointers walked by increments and compared with pointers to the ends of their array."""
    rng = g.rng
    n = rng.randint(0, 6)
    g.b("int ?p = new {for j < %s : (int)j + 1};" % g.n(n, True))
    for _ in range(rng.randint(2, 4)):
        start = rng.choice(["p", "p", "p + 1", "p - 1", "p + %s" % g.n(rng.randint(0, n + 1))])
        end = rng.choice(["p + numelts(p)", "p + numelts(p)", "p + numelts(p) - 1", "p + numelts(p) + 1",
                          "p + %s" % g.n(rng.randint(0, n + 1))])
        cmp = rng.choice(["<", "<", "<=", "!="])
        if cmp == "!=":
            cmp = "<"
        read = rng.choice(["*q", "q[0]", "*q", "q[1]", "q[-1]"])
        body = "int s = 0; int c = 0; for (int ?q = %s; q %s %s && c < 20; q++, c++) s += %s;" % (start, cmp, end, read)
        g.stmt_probe("walk %s %s %s read %s" % (start, cmp, end, read), body, "s * 100 + c")
    g.stmt_probe("numelts moved", "int ?q = p + %s;" % g.n(rng.randint(0, n + 2)), "numelts(q)")


def u_null_alias(g):
    """A pointer tested not null, then cleared through another name (a global changed by a call, a pointer to
    it, a struct member reached twice, a nested function) before it is dereferenced."""
    rng = g.rng
    g.h("struct %s_N { int *p; };" % g.name)
    g.h("int *%s_g = NULL;" % g.name)
    g.h("void %s_clear(void) { %s_g = NULL; }" % (g.name, g.name))
    g.h("void %s_keep(void) { }" % g.name)
    g.h("int *%s_none(void) { return rt(0) ? new 1 : NULL; }" % g.name)
    g.h("void %s_clear_member(struct %s_N @n) { n->p = NULL; }" % (g.name, g.name))
    g.h("void %s_clear_at(int *`H @pp) { *pp = NULL; }" % g.name)
    g.h("int %s_nested(int k) {" % g.name)
    g.h("  int *p = new k;")
    g.h("  void clear() { p = NULL; }")
    g.h("  if (p != NULL) { %s; return *p; }" % rng.choice(["clear()", "clear()", "k = k + 1"]))
    g.h("  return -1;")
    g.h("}")
    for _ in range(rng.randint(3, 5)):
        clear = rng.choice([True, False])
        form = rng.choice(["global", "member", "pointer", "nested", "local", "loop"])
        if form == "global":
            body = "%s_g = new %d; int v = -1; if (%s_g != NULL) { %s(); v = *%s_g; }" % (
                g.name, rng.randint(0, 9), g.name, "%s_clear" % g.name if clear else "%s_keep" % g.name, g.name)
        elif form == "member":
            body = "struct %s_N @n = new %s_N{new %d}; struct %s_N @m = n; int v = -1; if (n->p) { %s v = *n->p; }" % (
                g.name, g.name, rng.randint(0, 9), g.name, "%s_clear_member(m);" % g.name if clear else "")
        elif form == "pointer":
            body = "int *`H q = new %d; int v = -1; if (q != NULL) { %s v = *q; }" % (
                rng.randint(0, 9), "%s_clear_at(&q);" % g.name if clear else "")
        elif form == "nested":
            body = "int v = %s_nested(%s);" % (g.name, g.n(rng.randint(0, 9)))
        elif form == "local":
            body = "int *q = new %d; int *`H @r = &q; int v = -1; if (q) { %s v = *q; }" % (
                rng.randint(0, 9), "*r = %s_none();" % g.name if clear else "")
        else:
            body = "int *q = new %d; int v = 0; for (int c = 0; c < %s; c++) { if (q) v += *q; if (c == %d) q = %s_none(); } if (%s) v += *q;" % (
                rng.randint(1, 9), g.n(rng.randint(0, 3)), rng.randint(0, 3), g.name, rng.choice(["1", "q", "v > 100"]))
        g.stmt_probe("%s clear=%d" % (form, clear), body, "v")


def u_control(g):
    """Helpers and statements with unusual control flow that still go on (a return from a handler, from a switch,
    after a goto, from an endless loop left by break, a rethrown exception caught again): the prover must keep the
    paths that reach the code after them, or every check there would look proved."""
    rng = g.rng
    e = g.name + "_E"
    g.h("datatype exn { %s(int); };" % e)
    helpers = [
        "int %s_h0(int k) { try { throw new %s(k); } catch { case &%s(x): return x + 1; } }" % (g.name, e, e),
        "int %s_h1(int k) { switch (k) { case 0: return 5; default: break; } return k; }" % g.name,
        "int %s_h2(int k) { int r = 0; goto skip; r = 100; skip: return r + k; }" % g.name,
        "int %s_h3(int k) { int r = 0; while (1) { r++; if (r > k) break; } return r; }" % g.name,
        "int %s_h4(int k) { try { try { throw new %s(k); } catch { case e: throw e; } } catch { case &%s(x): return x; } }" % (g.name, e, e),
        "int %s_h5(int k) { for (;;) { if (k > 0) return k; k++; } }" % g.name,
        "int %s_h6(int k) { do { if (k) break; return 7; } while (0); return k * 2; }" % g.name,
        "int %s_h7(int k) { if (k < 0) throw new %s(k); return k; }" % (g.name, e),
        "int %s_h8(int k) { return k > 100 ? (throw new %s(k), 0) : k; }" % (g.name, e),
        "int %s_h9(int k) { int r = 0; try { r = %s_h7(k - 10); } catch { case &%s(x): r = -x; break; } return r; }" % (g.name, g.name, e),
        "int %s_h10(int k) { if (k <= 0) return 0; return 1 + %s_h10(k - 1); }" % (g.name, g.name),
        "int %s_h11(int k) { int a[2] = {1, 2}; try { return a[k]; } catch { case &Array_bounds: return -1; } }" % g.name,
    ]
    static = rng.choice(["", "static "])
    for h in helpers:
        g.h(static + h)
    n = rng.randint(1, 4)
    g.b("int a[%d] = %s;" % (n, array_init(g, n)))
    g.b("int ?p = new {for j < %s : (int)j};" % g.n(n, True))
    for _ in range(rng.randint(4, 8)):
        h = rng.randrange(len(helpers))
        # h7 throws on a negative argument, which no probe catches
        k = rng.choice([0, 1, 2, 3, 5] if h == 7 else [0, 1, 2, 3, -1, 5])
        bad = rng.choice([n, n + 1, 100, -1, 0])
        after = rng.choice(["a[%s]", "p[%s]"]) % ("rt(%d)" % bad)
        g.stmt_probe("h%d(%d) then %s" % (h, k, after), "int r = %s_h%d(%s);" % (g.name, h, g.n(k)),
                     "r * 1000 + %s" % after)
    # the same inside the unit's own body
    for _ in range(rng.randint(2, 4)):
        bad = rng.choice([n, n + 1, 100, -1])
        stmt = rng.choice([
            "int r = 0; try { throw new %s(1); } catch { case &%s(x): r = x; break; }" % (e, e),
            "int r = 0; while (1) { if (r == %s) break; r++; }" % g.n(rng.randint(0, 3)),
            "int r = 0; switch (rt(%d)) { case 0: r = 1; break; case 1: r = 2; default: r += 3; }" % rng.randint(0, 2),
            "int r = 1; goto over%d; r = 0; over%d: r++;" % (g.probes, g.probes),
            "int r = 0; for (;;) { r++; if (r > 2) break; }",
            "int r = 0; try { r = %s_h7(rt(-1)); } catch { case &%s(x): r = x; break; }" % (g.name, e),
        ])
        g.stmt_probe("%s then a[%d]" % (stmt[:40], bad), stmt, "r * 1000 + a[rt(%d)]" % bad)


def u_after(g):
    """Constructs that the prover models specially (comprehensions of every kind and count, allocations, regions,
    tuples, narrowing casts, string literals, moved pointers, run-time assertions), each followed by accesses that
    are out of bounds: a construct the prover takes for impossible would make those look proved."""
    rng = g.rng
    g.stack_ok = False
    n = rng.randint(1, 4)
    g.h("struct %s_P { int x; int ?f; };" % g.name)
    g.b("int a[%d] = %s;" % (n, array_init(g, n)))
    g.b("int ?p = new {for j < %s : (int)j + 1};" % g.n(n, True))
    for _ in range(rng.randint(4, 8)):
        k = rng.choice([0, 0, 1, 3, n, n + 1])
        kk = g.n(k, True)
        stmt = rng.choice([
            "int ?c = new {for j < %s : (int)j};" % kk,
            "int c[%d] = {for j < %d : (int)j};" % (max(k, 1), max(k, 1)),
            "char z[%d] @zeroterm = {for j < %d : 'a'};" % (k + 1, k),
            "char ?@zeroterm z = new {for j < %s : 'b'};" % kk,
            "int ?@notnull ?m = new {for i < %s : new {for j < %s : (int)(i + j)}};" % (kk, g.n(rng.randint(0, 3), True)),
            "int ?c = calloc(%s, sizeof(int));" % kk,
            "int *c = malloc(sizeof(int)); if (c) *c = 3;",
            "{ region r; int ?`r c = rnew(r) {for j < %s : 0}; }" % kk,
            "let $(x, y) = $(rt(1), rt(%d));" % k,
            "struct %s_P s = {rt(%d), new {for j < %s : (int)j}};" % (g.name, k, kk),
            "struct %s_P @s = new %s_P{rt(%d), p};" % (g.name, g.name, k),
            "unsigned char c = (unsigned char)rt(%d);" % (256 + k),
            "const char *@zeroterm s = \"abc\"; int c = 0; while (*s) { s++; c++; }",
            "char ?@zeroterm z = new {for j < %s : 'c'}; char ?@nozeroterm v = z;" % kk,
            "int ?q = p + %s;" % g.n(k),
            "int ?q = p; q += %s; q -= %s;" % (g.n(max(k, 1)), g.n(max(k, 1))),
            "int c = numelts(p) > %s ? p[%s] : -1;" % (kk, kk),
            "assert(numelts(p) == %s);" % g.n(n, True),
            "int *@numelts(1) @notnull t = (int *@numelts(1) @notnull)p;",
            "int ?e = new {for j < 0 : (int)j}; int c = numelts(e);",
            "int ?@zeroterm zi = new {for j < %s : (int)j + 1};" % kk,
        ])
        bad = rng.choice([n, n + 1, 100, -1])
        after = rng.choice(["a[rt(%d)]", "p[rt(%d)]", "a[rt(%d)] + p[rt(%d)]"])
        after = after.replace("%d", str(bad))
        g.stmt_probe("%s then %s" % (stmt[:50].replace('"', "'"), after), stmt, after)


def u_domains(g):
    """Two tests on one value, each in the signed or the unsigned view and against constants at the edges of the
    32-bit range: the prover carries facts between the two domains, and the access after them uses a third view."""
    rng = g.rng
    n = rng.randint(1, 6)
    g.b("int a[%d] = %s;" % (n, array_init(g, n)))
    g.b("int ?p = new {for j < %s : (int)j + 1};" % g.n(n, True))
    consts = [0, 1, 2, n - 1, n, n + 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x80000001]

    def view(v):
        return rng.choice(["i", "(int)i", "(unsigned)i", "(unsigned)(int)i"])

    def const(c, signed):
        if signed:
            c = c - 0x100000000 if c >= 0x80000000 else c
            return "(%d)" % c if c != -0x80000000 else "(-2147483647 - 1)"
        return "%dU" % c

    for _ in range(rng.randint(3, 6)):
        tests = []
        for _ in range(rng.randint(1, 2)):
            v = view(None)
            signed = v == "(int)i"
            op = rng.choice(["<", "<=", ">", ">=", "!=", "=="])
            tests.append("%s %s %s" % (v, op, const(rng.choice(consts), signed)))
        k = rng.choice(consts + [3, 4, 5])
        access = rng.choice(["a[i]", "a[(int)i]", "p[i]", "p[(int)i]", "a[i - 1]", "p[i + 1]"])
        guard = " && ".join(tests)
        g.stmt_probe("i=%d if %s then %s" % (k if k < 0x80000000 else k - 0x100000000, guard, access),
                     "unsigned i = rtu(%dU); int v = -1; if (%s) v = %s;" % (k, guard, access), "v")


TAG_FORMS = [
    ("get", "unsigned i", "if (i < n) return p[i]; return -1;"),
    ("next", "unsigned i", "if (i + 1 < n) return p[i + 1]; return -1;"),
    ("prev", "unsigned i", "if (i > 0 && i <= n) return p[i - 1]; return -1;"),
    ("sum", "unsigned i", "int s = 0; for (unsigned k = 0; k < n; k++) s += p[k]; return s + (int)i;"),
    ("odd", "unsigned i", "int s = 0; unsigned k = 1; while (k < n) { s += p[k]; k += 2; } return s + (int)i;"),
    ("upto", "unsigned i", "int s = 0; for (unsigned k = 0; k < n && k < i; k++) s += p[k]; return s;"),
    ("last", "unsigned i", "if (n > 0) return p[n - 1] + (int)i; return -1;"),
    ("first", "unsigned i", "if (n != 0) return p[0] + (int)i; return -1;"),
]


def u_tag_thin(g):
    """Thin pointers whose bound is a tag_t parameter: the prover must prove every access, since no check can
    stand in for one. With every check kept the pointers are fat (TAGGED in the prelude), so both runs of a
    wrongly proved access differ, and the arrays behind them are on the stack, where the sanitizer looks."""
    rng = g.rng
    forms = rng.sample(TAG_FORMS, rng.randint(2, 4))
    for name, param, body in forms:
        g.h("int %s_%s(tag_t n, int TAGGED(n) p, %s) { %s }" % (g.name, name, param, body))
    nested = rng.choice(forms)[0]
    g.h("int %s_via(tag_t n, int TAGGED(n) p, unsigned i) { return %s_%s(n, p, i) + %s_%s(n, p, i + 1); }" % (
        g.name, g.name, nested, g.name, nested))
    n = rng.randint(1, 6)
    g.b("int a[%d] = %s;" % (n, array_init(g, n)))
    for _ in range(rng.randint(3, 6)):
        name = rng.choice([f[0] for f in forms] + ["via"])
        t = rng.randint(0, n)
        i = rng.choice([0, 1, t, t + 1, max(0, t - 1), 0xFFFFFFFF])
        g.probe("%s(%d, %d)" % (name, t, i if i < 0x80000000 else -1), "%s_%s(%d, a, rtu(%dU))" % (g.name, name, t, i))


CLAMPS = [
    "return i < n ? i : n - 1;",
    "if (i >= n) return 0; return i;",
    "return i % n;",
    "return n - 1;",
]

CALLERS = [
    ("if (i < numelts(p)) return %(at)s(p, i); return -1;"),
    ("if (i + 1 < numelts(p)) return %(at)s(p, i + 1); return -1;"),
    ("if (numelts(p) > 0) return %(at)s(p, numelts(p) - 1) + (int)i; return -1;"),
    ("if (i > 0 && i <= numelts(p)) return %(at)s(p, i - 1); return -1;"),
    ("int s = 0; for (unsigned k = 0; k < numelts(p); k++) s += %(at)s(p, k); return s + (int)i;"),
    ("if (numelts(p) > 0) return %(at)s(p, %(clamp)s(i, numelts(p))); return -1;"),
    ("if (numelts(p) == 0) return -2; unsigned k = %(clamp)s(i, numelts(p)); return %(at)s(p, k);"),
]


def u_requires(g):
    """Functions whose @requires clause lets them read without a check, and whose @ensures clause bounds what
    they return: callers must establish the clause, and the clause must hold. With every check kept, no clause
    is relied on, so a clause proved wrongly shows as a difference between the runs."""
    rng = g.rng
    g.h("int %s_at(int ?p, unsigned i) @requires(i < numelts(p)) { return p[i]; }" % g.name)
    g.h("unsigned %s_clamp(unsigned i, unsigned n) @requires(n > 0) @ensures(return_value < n) { %s }" % (
        g.name, rng.choice(CLAMPS)))
    callers = rng.sample(CALLERS, rng.randint(2, 4))
    for k, c in enumerate(callers):
        g.h("int %s_call%d(int ?p, unsigned i) { %s }" % (g.name, k, c % {"at": g.name + "_at", "clamp": g.name + "_clamp"}))
    for _ in range(rng.randint(3, 6)):
        n = rng.randint(0, 5)
        k = rng.randrange(len(callers))
        i = rng.choice([0, 1, n, n + 1, max(0, n - 1), 0xFFFFFFFF])
        g.stmt_probe("call%d(%d, %d)" % (k, n, i if i < 0x80000000 else -1),
                     "int ?p = new {for j < %s : (int)j + 5};" % g.n(n, True), "%s_call%d(p, rtu(%dU))" % (g.name, k, i))

FEATURES = [u_local_array, u_fat_guard, u_loop, u_tag_bound, u_thin, u_zeroterm, u_nullable, u_struct_array,
            u_alias, u_ptr_arith, u_casts, u_datatype, u_exceptions, u_region, u_poly, u_guard_local, u_modify,
            u_summary, u_global_index, u_nested_fn, u_two_vars, u_matrix, u_memory_alias, u_goto, u_loop_local,
            u_narrowing, u_pointer_walk, u_null_alias, u_control, u_after, u_domains, u_tag_thin, u_requires]


def generate(seed):
    rng = random.Random(seed)
    units = []
    for k in range(rng.randint(6, 12)):
        feature = rng.choice(FEATURES)
        g = Builder(rng, "u%d_%s" % (k, feature.__name__[2:]))
        feature(g)
        units.append(g.unit())
    return units


if __name__ == "__main__":
    import sys
    from oracles import render
    print(render(sys.modules[__name__], generate(int(sys.argv[1]) if len(sys.argv) > 1 else 1)), end="")
