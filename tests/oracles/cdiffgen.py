"""Programs that are both C and Ombrane, for the differential oracle against C (oracles.py -kind cdiff).

Every program computes with the C integer types only (char to unsigned long long, the spellings of
<stdint.h>, the limits of <limits.h>): arithmetic with casts, shifts, comparisons, signed and unsigned operands
mixed, constant expressions the front end folds, loops, switches, arrays with subscripts in bounds, structs
with bit-fields, calls, and printf of every value. The driver compiles the text as C with gcc and through
ombfront, runs both and compares what they print.

The generator keeps a model of what C computes on the 32-bit target (int and long of 32 bits, long long of 64,
plain char signed), and evaluates every expression it writes in that model as it writes it: an operation that
would reach C's undefined behaviour (a signed result out of range, a shift count out of the width or a negative
left operand of <<, a division by zero or of the minimum by -1, a subscript out of bounds) is rewritten (the
operand cast to unsigned, the count masked, the divisor made odd) or drawn again. The programs are therefore
free of undefined behaviour by construction, and the model's own prediction of the output is kept with each
unit (Unit.expect) so that the model itself can be checked against gcc (see check_model below).

A few forms are left out on purpose, since the language types them otherwise than C does:
  - unsuffixed literals from 2^31 to 2^32-1 are int in the language, unsigned or long long in C, and an
    unsuffixed hexadecimal literal of 2^63 or more is signed long long in the language; every literal written
    here has a suffix that gives it one type in both;
  - a character constant is a char in the language, an int in C: none stands under sizeof;
  - printf takes no ll length modifier: long long values print through cdiff_ll and cdiff_ull of the prelude;
  - `case a && b:` is a case with a guard in the language, and a case label is folded by the front end, which
    leaves sizeof and long long to C: no case label is a top-level &&, holds a sizeof or a long long operand.

Run it through the driver: python3 tests/oracles/oracles.py -build BUILD -kind cdiff -n N -seed S -j J -findings DIR.
"""

import random

PRELUDE = """\
#include <stdio.h>
#include <limits.h>
#include <stdint.h>

/* Long long values print in decimal, in groups of nine digits, since printf takes no ll modifier. */
void cdiff_ull(unsigned long long v) {
  unsigned top = (unsigned)(v / 1000000000000000000ULL);
  unsigned mid = (unsigned)(v / 1000000000ULL % 1000000000ULL);
  unsigned low = (unsigned)(v % 1000000000ULL);
  if (top != 0) printf("%u%09u%09u\\n", top, mid, low);
  else if (mid != 0) printf("%u%09u\\n", mid, low);
  else printf("%u\\n", low);
}

void cdiff_ll(long long v) {
  if (v < 0) {
    printf("-");
    cdiff_ull(0ULL - (unsigned long long)v);
  } else {
    cdiff_ull((unsigned long long)v);
  }
}
"""

# Forms the front end is known to get wrong while a mend is on its way; each is left out while it is listed
# ("switch_long_long": no switch on a long long; "fold_negative_to_ull": no folded conversion of a negative
# constant to unsigned long long). Both are mended now.
AVOID = set()


class Unit:
    """One feature: lines defining `void NAME(void)` (and helpers named NAME_...), which print every value."""

    def __init__(self, name, lines, expect):
        self.name = name
        self.lines = lines
        self.expect = expect   # the output the model predicts, one string per line printed


# ---------------------------------------------------------------------------
# The integer types of the 32-bit target

class CType:
    def __init__(self, key, spellings, bits, signed, rank):
        self.key, self.spellings, self.bits, self.signed, self.rank = key, spellings, bits, signed, rank
        self.min = -(1 << (bits - 1)) if signed else 0
        self.max = (1 << (bits - 1)) - 1 if signed else (1 << bits) - 1

    def fits(self, v):
        return self.min <= v <= self.max

    def wrap(self, v):
        v &= (1 << self.bits) - 1
        if self.signed and v > self.max:
            v -= 1 << self.bits
        return v

    def __repr__(self):
        return self.key


T = {}


def _t(key, spellings, bits, signed, rank):
    T[key] = CType(key, spellings, bits, signed, rank)


_t("char", ["char"], 8, True, 1)
_t("schar", ["signed char", "int8_t"], 8, True, 1)
_t("uchar", ["unsigned char", "uint8_t"], 8, False, 1)
_t("short", ["short", "short int", "signed short", "int16_t"], 16, True, 2)
_t("ushort", ["unsigned short", "unsigned short int", "uint16_t"], 16, False, 2)
_t("int", ["int", "signed", "signed int", "int32_t"], 32, True, 3)
_t("uint", ["unsigned", "unsigned int", "uint32_t"], 32, False, 3)
_t("long", ["long", "long int", "signed long"], 32, True, 4)
_t("ulong", ["unsigned long", "unsigned long int"], 32, False, 4)
_t("llong", ["long long", "long long int", "signed long long", "int64_t"], 64, True, 5)
_t("ullong", ["unsigned long long", "unsigned long long int", "uint64_t"], 64, False, 5)

ALL = list(T.values())
UNSIGNED_OF = {"int": "uint", "long": "ulong", "llong": "ullong", "uint": "uint", "ulong": "ulong",
               "ullong": "ullong"}
# The type a switch may test: long long only while its case constants are not cut.
SWITCHABLE = [t for t in ALL if t.bits < 64 or "switch_long_long" not in AVOID]


def promote(t):
    return T["int"] if t.rank < 3 else t


def usual(a, b):
    a, b = promote(a), promote(b)
    if a is b:
        return a
    if a.signed == b.signed:
        return a if a.rank > b.rank else b
    u, s = (a, b) if not a.signed else (b, a)
    if u.rank >= s.rank:
        return u
    if s.bits > u.bits:
        return s
    return T[UNSIGNED_OF[s.key]]


class UB(Exception):
    """The operation reaches C's undefined behaviour (or a form left out) for these values."""


def cdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


# ---------------------------------------------------------------------------
# Expressions: a type, a text, and a value computed in the model from an environment of variables

class E:
    const = False     # every leaf is a literal: the front end folds it
    has_char_lit = False
    has_sizeof = False

    def value(self, env):
        raise NotImplementedError


def paren(e):
    return e.text if isinstance(e, (Lit, Var, Index, Call, Sizeof)) else "(" + e.text + ")"


class Lit(E):
    def __init__(self, text, ty, val, char_lit=False):
        self.text, self.ty, self.val = text, ty, val
        self.const = True
        self.has_char_lit = char_lit

    def value(self, env):
        return self.val


class Var(E):
    def __init__(self, name, ty):
        self.text, self.ty, self.name = name, ty, name

    def value(self, env):
        return env[self.name]


class Index(E):
    """a[i] of a local array; the model's array is a list in env."""

    def __init__(self, arr, ty, size, idx):
        self.arr, self.ty, self.size, self.idx = arr, ty, size, idx
        self.text = "%s[%s]" % (arr, idx.text)
        self.has_char_lit = idx.has_char_lit

    def value(self, env):
        i = self.idx.value(env)
        if not 0 <= i < self.size:
            raise UB("subscript")
        return env[self.arr][i]


def nodes(e):
    """e and every expression below it."""
    yield e
    for k in ("e", "a", "b", "c", "idx"):
        sub = getattr(e, k, None)
        if isinstance(sub, E):
            yield from nodes(sub)
    for a in getattr(e, "args", []) or []:
        yield from nodes(a)


def convert(v, src, dst, const):
    """The value v of type src converted to dst; a folded negative to unsigned long long is left out."""
    if const and dst.key == "ullong" and v < 0 and "fold_negative_to_ull" in AVOID:
        raise UB("avoided")
    return dst.wrap(v)


class Cast(E):
    def __init__(self, ty, e, spelling=None):
        self.ty, self.e = ty, e
        self.text = "(%s)%s" % (spelling or ty.spellings[0], paren(e))
        self.const, self.has_char_lit, self.has_sizeof = e.const, e.has_char_lit, e.has_sizeof

    def value(self, env):
        return convert(self.e.value(env), self.e.ty, self.ty, self.const)


class Un(E):
    def __init__(self, op, e):
        self.op, self.e = op, e
        self.ty = T["int"] if op == "!" else promote(e.ty)
        self.text = op + paren(e)
        self.const, self.has_char_lit, self.has_sizeof = e.const, e.has_char_lit, e.has_sizeof

    def value(self, env):
        if self.op == "!":
            return int(self.e.value(env) == 0)
        v = convert(self.e.value(env), self.e.ty, self.ty, self.const)
        if self.op == "-":
            if self.ty.signed and v == self.ty.min:
                raise UB("negation")
            return self.ty.wrap(-v)
        if self.op == "~":
            return self.ty.wrap(~v)
        if self.op == "!":
            return int(v == 0)
        return v


ARITH = ["+", "-", "*", "/", "%"]
BITS = ["&", "|", "^"]
SHIFTS = ["<<", ">>"]
CMPS = ["<", "<=", ">", ">=", "==", "!="]
LOGIC = ["&&", "||"]


class Bin(E):
    def __init__(self, op, a, b):
        self.op, self.a, self.b = op, a, b
        if op in SHIFTS:
            self.ty = promote(a.ty)
        elif op in CMPS or op in LOGIC:
            self.ty = T["int"]
        else:
            self.ty = usual(a.ty, b.ty)
        self.text = "%s %s %s" % (paren(a), op, paren(b))
        self.const = a.const and b.const
        self.has_char_lit = a.has_char_lit or b.has_char_lit
        self.has_sizeof = a.has_sizeof or b.has_sizeof

    def value(self, env):
        op = self.op
        va, vb = self.a.value(env), self.b.value(env)   # both sides are kept free of UB, evaluated or not
        if op in LOGIC:
            return int((va != 0 and vb != 0) if op == "&&" else (va != 0 or vb != 0))
        if op in SHIFTS:
            lt = self.ty
            x = convert(va, self.a.ty, lt, self.const)
            c = vb
            if c < 0 or c >= lt.bits:
                raise UB("shift count")
            if op == ">>":
                return x >> c
            if lt.signed and (x < 0 or (x << c) > lt.max):
                raise UB("signed left shift")
            return lt.wrap(x << c)
        ct = usual(self.a.ty, self.b.ty)
        x, y = convert(va, self.a.ty, ct, self.const), convert(vb, self.b.ty, ct, self.const)
        if op in CMPS:
            return int({"<": x < y, "<=": x <= y, ">": x > y, ">=": x >= y, "==": x == y, "!=": x != y}[op])
        if op in BITS:
            return ct.wrap({"&": x & y, "|": x | y, "^": x ^ y}[op])
        if op in ("/", "%"):
            if y == 0:
                raise UB("division by zero")
            if ct.signed and x == ct.min and y == -1:
                raise UB("division overflow")
            q = cdiv(x, y)
            r = q if op == "/" else x - q * y
            return ct.wrap(r)
        r = {"+": x + y, "-": x - y, "*": x * y}[op]
        if ct.signed and not ct.fits(r):
            raise UB("signed overflow")
        return ct.wrap(r)


class Cond(E):
    def __init__(self, c, a, b):
        self.c, self.a, self.b = c, a, b
        self.ty = usual(a.ty, b.ty)
        self.text = "%s ? %s : %s" % (paren(c), paren(a), paren(b))
        self.const = c.const and a.const and b.const
        self.has_char_lit = c.has_char_lit or a.has_char_lit or b.has_char_lit
        self.has_sizeof = c.has_sizeof or a.has_sizeof or b.has_sizeof

    def value(self, env):
        c, va, vb = self.c.value(env), self.a.value(env), self.b.value(env)
        if c != 0:
            return convert(va, self.a.ty, self.ty, self.const)
        return convert(vb, self.b.ty, self.ty, self.const)


class Sizeof(E):
    def __init__(self, what, size):
        self.ty = T["uint"]
        self.size = size
        self.const = True
        self.has_sizeof = True
        self.text = "sizeof(%s)" % what

    def value(self, env):
        return self.size


class Call(E):
    """A call of a helper function of the unit: fn is (name, [param types], return type, body expression)."""

    def __init__(self, fn, args):
        self.fn, self.args = fn, args
        name, ptys, rty, body, pnames = fn
        self.ty = rty
        self.text = "%s(%s)" % (name, ", ".join(a.text for a in args))
        self.has_char_lit = any(a.has_char_lit for a in args)

    def value(self, env):
        name, ptys, rty, body, pnames = self.fn
        local = dict(env)
        for a, t, p in zip(self.args, ptys, pnames):
            local[p] = convert(a.value(env), a.ty, t, False)
        return convert(body.value(local), body.ty, rty, False)


# ---------------------------------------------------------------------------
# Writing values and literals

INTERESTING = [0, 1, 2, 3, 5, 7, 10, 16, 31, 32, 63, 64, 100, 127, 128, 200, 255, 256, 1000, 32767, 32768,
               65535, 65536, 100000, 1 << 20, 2147483647, 2147483648, 4294967295, 1 << 40, (1 << 63) - 1]


def pick_value(rng, t):
    k = rng.random()
    if k < 0.25:
        v = rng.choice([t.min, t.max, t.min + 1, t.max - 1, 0, 1, -1 if t.signed else 2])
    elif k < 0.6:
        v = rng.choice(INTERESTING) * rng.choice([1, -1] if t.signed else [1])
    elif k < 0.85:
        v = rng.randint(-1000, 1000)
    else:
        v = rng.randint(t.min, t.max)
    if not t.fits(v):
        v = t.wrap(v)
    return v


def lit_text(rng, v, t):
    """A literal whose C type is t (int, uint, long, ulong, llong or ullong) for a value v >= 0."""
    suffix = {"int": "", "uint": rng.choice(["U", "u"]), "long": rng.choice(["L", "l"]),
              "ulong": rng.choice(["UL", "ul", "LU", "lu"]), "llong": rng.choice(["LL", "ll"]),
              "ullong": rng.choice(["ULL", "ull", "LLU", "llu"])}[t.key]
    k = rng.random()
    if k < 0.2:
        return "%#x%s" % (v, suffix) if v else "0x0" + suffix
    if k < 0.27 and v:
        return "0%o%s" % (v, suffix)
    return "%d%s" % (v, suffix)


def make_lit(rng, t=None, v=None):
    """A non-negative literal of one of the word types or wider (a narrow type gets int)."""
    if t is None:
        t = rng.choice([T["int"]] * 4 + [T["uint"]] * 2 + [T["long"], T["ulong"], T["llong"], T["ullong"]])
    if t.rank < 3:
        t = T["int"]
    if v is None:
        v = pick_value(rng, t)
    if v < 0:
        v = -v
    if not t.fits(v):
        t = next(w for w in (T["uint"], T["llong"], T["ullong"]) if w.fits(v)) if v < (1 << 64) else T["ullong"]
        v = t.wrap(v)
    return Lit(lit_text(rng, v, t), t, v)


CHAR_LITS = [("'a'", 97), ("'Z'", 90), ("'0'", 48), ("' '", 32), ("'\\n'", 10), ("'\\0'", 0),
             ("'\\x7f'", 127), ("'\\377'", -1), ("'\\x80'", -128), ("'~'", 126)]


def char_lit(rng):
    text, v = rng.choice(CHAR_LITS)
    return Lit(text, T["int"], v, char_lit=True)


LIMITS = [("CHAR_BIT", "int", 8), ("SCHAR_MIN", "int", -128), ("SCHAR_MAX", "int", 127),
          ("UCHAR_MAX", "int", 255), ("CHAR_MIN", "int", -128), ("CHAR_MAX", "int", 127),
          ("SHRT_MIN", "int", -32768), ("SHRT_MAX", "int", 32767), ("USHRT_MAX", "int", 65535),
          ("INT_MIN", "int", -(1 << 31)), ("INT_MAX", "int", (1 << 31) - 1), ("UINT_MAX", "uint", (1 << 32) - 1),
          ("LONG_MIN", "long", -(1 << 31)), ("LONG_MAX", "long", (1 << 31) - 1),
          ("ULONG_MAX", "ulong", (1 << 32) - 1), ("LLONG_MIN", "llong", -(1 << 63)),
          ("LLONG_MAX", "llong", (1 << 63) - 1), ("ULLONG_MAX", "ullong", (1 << 64) - 1),
          ("INT8_MIN", "int", -128), ("INT8_MAX", "int", 127), ("UINT8_MAX", "int", 255),
          ("INT16_MIN", "int", -32768), ("INT16_MAX", "int", 32767), ("UINT16_MAX", "int", 65535),
          ("INT32_MIN", "int", -(1 << 31)), ("INT32_MAX", "int", (1 << 31) - 1),
          ("UINT32_MAX", "uint", (1 << 32) - 1), ("INT64_MIN", "llong", -(1 << 63)),
          ("INT64_MAX", "llong", (1 << 63) - 1), ("UINT64_MAX", "ullong", (1 << 64) - 1)]


def limit_lit(rng):
    name, key, v = rng.choice(LIMITS)
    e = Lit(name, T[key], v)
    return e


def fmt_of(t, rng):
    """A printf conversion for a value of type t (not long long) and a Python formatter of its output."""
    def d(v):
        return str(v)

    if t.rank < 3:
        if t.signed:
            return rng.choice([("%d", d), ("%d", d), ("%hd" if t.bits == 16 else "%hhd", d)])
        return rng.choice([("%d", d), ("%d", d), ("%hu" if t.bits == 16 else "%hhu", d),
                           ("%hx" if t.bits == 16 else "%hhx", lambda v: "%x" % v)])
    if t.key == "int":
        return ("%d", d)
    if t.key == "long":
        return ("%ld", d)
    if t.key == "uint":
        return rng.choice([("%u", d), ("%u", d), ("%x", lambda v: "%x" % v), ("%X", lambda v: "%X" % v),
                           ("%o", lambda v: "%o" % v), ("%#x", lambda v: "%#x" % v if v else "0")])
    return rng.choice([("%lu", d), ("%lu", d), ("%lx", lambda v: "%x" % v)])


# ---------------------------------------------------------------------------
# One unit at a time

class Gen:
    def __init__(self, rng, name):
        self.rng = rng
        self.name = name
        self.lines = []      # the helpers and globals, then the function
        self.body = []       # the statements of the function
        self.expect = []
        self.env = {}        # variable -> value
        self.vars = {}       # variable -> type
        self.arrays = {}     # array -> (element type, size)
        self.n = 0
        self.indent = "  "

    def fresh(self, stem):
        self.n += 1
        return "%s%d" % (stem, self.n)

    def stmt(self, text):
        self.body.append(self.indent + text)

    def spell(self, t):
        return self.rng.choice(t.spellings) if self.rng.random() < 0.3 else t.spellings[0]

    # Values printed ------------------------------------------------------

    def show(self, label, e, t=None):
        """Prints the value of expression e (converted to t when given) with a label."""
        t = t or e.ty
        v = e.value(self.env) if t is e.ty else convert(e.value(self.env), e.ty, t, e.const)
        text = e.text if t is e.ty else "(%s)%s" % (t.spellings[0], paren(e))
        if t.key not in T:
            self.stmt('printf("%s.%s = %%d\\n", %s);' % (self.name, label, text))
            self.expect.append("%s.%s = %d" % (self.name, label, v))
        elif t.bits == 64:
            self.stmt('printf("%s.%s = ");' % (self.name, label))
            self.stmt("cdiff_%s(%s);" % ("ll" if t.signed else "ull", text))
            self.expect.append("%s.%s = %d" % (self.name, label, v))
        else:
            f, py = fmt_of(t, self.rng)
            self.stmt('printf("%s.%s = %s\\n", %s);' % (self.name, label, f, text))
            self.expect.append("%s.%s = %s" % (self.name, label, py(v)))

    def show_defined(self, label, e):
        """Shows expression e, or the one e makes when it is a function, when C defines its value; one whose making
        or value is undefined behaviour is left out."""
        try:
            if callable(e):
                e = e()
            e.value(self.env)
        except UB:
            return
        self.show(label, e)

    def declare(self, t, e, stem="v", spelling=None):
        """Declares a variable of type t initialised with e (converted as C converts); returns its Var."""
        name = self.fresh(stem)
        try:
            v = convert(e.value(self.env), e.ty, t, e.const)
        except UB:
            t, spelling = e.ty, None
            v = e.value(self.env)
        self.stmt("%s %s = %s;" % (spelling or self.spell(t), name, e.text))
        self.env[name] = v
        self.vars[name] = t
        return Var(name, t)

    def new_var(self, t=None):
        t = t or self.rng.choice(ALL)
        v = pick_value(self.rng, t)
        if v < 0:
            init = Un("-", make_lit(self.rng, T["llong"] if -v > T["int"].max else T["int"], -v))
            if -v > T["llong"].max:
                init = Bin("-", Un("-", make_lit(self.rng, T["llong"], T["llong"].max)), Lit("1", T["int"], 1))
        else:
            init = make_lit(self.rng, t if t.rank >= 3 else T["int"], v)
            if convert(init.value({}), init.ty, t, True) != v:
                init = make_lit(self.rng, T["llong"] if v <= T["llong"].max else T["ullong"], v)
        return self.declare(t, init)

    def new_vars(self, least, most):
        """Declares between least and most variables of random types and values."""
        for _ in range(self.rng.randint(least, most)):
            self.new_var()

    # Expressions ------------------------------------------------------------

    def leaf(self, const):
        rng = self.rng
        k = rng.random()
        if not const and self.vars and k < 0.6:
            name = rng.choice(sorted(self.vars))
            return Var(name, self.vars[name])
        if not const and self.arrays and k < 0.7:
            arr = rng.choice(sorted(self.arrays))
            et, size = self.arrays[arr]
            return Index(arr, et, size, self.index_expr(size, const))
        if k < 0.78:
            return char_lit(rng)
        if k < 0.86:
            return limit_lit(rng)
        if k < 0.9:
            t = rng.choice(ALL)
            return Sizeof(self.spell(t), t.bits // 8)
        return make_lit(rng)

    def index_expr(self, size, const):
        """A subscript in [0, size): a literal, or an expression reduced modulo the size."""
        rng = self.rng
        if rng.random() < 0.4 or const:
            return make_lit(rng, T["int"], rng.randrange(size))
        for _ in range(10):
            e = self.expr(1, const)
            cast = rng.choice(["unsigned", "unsigned char", "unsigned short"])
            u = Cast(T[{"unsigned": "uint", "unsigned char": "uchar", "unsigned short": "ushort"}[cast]], e, cast)
            idx = Bin("%", u, make_lit(rng, T["uint"], size))
            try:
                idx.value(self.env)
                return idx
            except UB:
                continue
        return make_lit(rng, T["int"], 0)

    def expr(self, depth, const=False, tries=30):
        """A random expression free of UB in the current environment."""
        for _ in range(tries):
            try:
                e = self._expr(depth, const)
                e.value(self.env)
                return e
            except UB:
                continue
        return make_lit(self.rng, T["int"], 1)

    def _expr(self, depth, const):
        rng = self.rng
        if depth <= 0 or rng.random() < 0.15:
            return self.leaf(const)
        k = rng.random()
        if k < 0.12:
            return Cast(rng.choice(ALL), self.expr(depth - 1, const), None)
        if k < 0.2:
            return Un(rng.choice(["-", "-", "~", "!", "+"]), self.expr(depth - 1, const))
        if k < 0.26:
            return Cond(self.expr(depth - 1, const), self.expr(depth - 1, const), self.expr(depth - 1, const))
        op = rng.choice(ARITH * 3 + BITS * 2 + SHIFTS * 2 + CMPS + LOGIC)
        a, b = self.expr(depth - 1, const), self.expr(depth - 1, const)
        return self.fix(op, a, b)

    def fix(self, op, a, b):
        """The operation a op b, rewritten where the values would reach UB."""
        rng = self.rng
        e = Bin(op, a, b)
        try:
            e.value(self.env)
            return e
        except UB as why:
            reason = str(why)
        if op in SHIFTS:
            lt = promote(a.ty)
            if reason == "shift count":
                b = self.count(b, lt)
                e = Bin(op, a, b)
                try:
                    e.value(self.env)
                    return e
                except UB as why:
                    reason = str(why)
            if reason == "signed left shift":
                return Bin(op, Cast(T[UNSIGNED_OF[lt.key]], a), b)
            raise UB(reason)
        if reason == "signed overflow":
            ct = usual(a.ty, b.ty)
            return Bin(op, Cast(T[UNSIGNED_OF[ct.key]], a), b)
        if reason == "division by zero":
            return Bin(op, a, Bin("|", b, Lit("1", T["int"], 1)))
        raise UB(reason)

    def count(self, b, lt):
        """A shift count below the width of lt made of b."""
        if self.rng.random() < 0.5:
            return Bin("&", b, make_lit(self.rng, T["int"], lt.bits - 1))
        return Bin("%", Cast(T["uint"], b), make_lit(self.rng, T["uint"], lt.bits))

    # Units ------------------------------------------------------------------

    def finish(self, comment):
        lines = ["/* %s */" % comment] + self.lines
        lines.append("void %s(void) {" % self.name)
        lines.extend(self.body)
        lines.append("}")
        return Unit(self.name, lines, self.expect)


def unit_arith(g):
    """Arithmetic over variables of mixed integer types; every result printed in its own C type."""
    for _ in range(g.rng.randint(2, 5)):
        g.new_var()
    for i in range(g.rng.randint(3, 6)):
        e = g.expr(g.rng.randint(1, 3))
        t = e.ty if g.rng.random() < 0.7 else g.rng.choice(ALL)
        r = g.declare(t, e, "r")
        g.show(r.name, r)
    return g.finish("arithmetic over mixed integer types")


def unit_fold(g):
    """Constant expressions: in globals, in initialisers, as printf arguments and as array sizes."""
    rng = g.rng
    for i in range(rng.randint(1, 3)):
        e = g.expr(rng.randint(1, 3), const=True)
        t = e.ty if rng.random() < 0.6 else rng.choice(ALL)
        try:
            v = convert(e.value({}), e.ty, t, True)
        except UB:
            continue
        name = "%s_g%d" % (g.name, i)
        g.lines.append("%s %s = %s;" % (g.spell(t), name, e.text))
        g.env[name] = v
        g.show(name, Var(name, t))
    for i in range(rng.randint(2, 4)):
        e = g.expr(rng.randint(1, 4), const=True)
        g.show("c%d" % i, e)
    for i in range(rng.randint(1, 2)):
        e = g.expr(rng.randint(1, 3), const=True)
        t = rng.choice(ALL)
        try:
            r = g.declare(t, e, "k")
        except UB:
            continue
        g.show(r.name, r)
    for i in range(rng.randint(0, 2)):
        e = g.expr(rng.randint(1, 2), const=True)
        size = Bin("+", Bin("%", Cast(T["uint"], e), make_lit(rng, T["uint"], 16)), make_lit(rng, T["uint"], 1))
        try:
            n = size.value({})
        except UB:
            continue
        et = rng.choice(ALL)
        name = g.fresh("a")
        g.stmt("%s %s[%s];" % (g.spell(et), name, size.text))
        g.show("sizeof_" + name, Sizeof(name, n * et.bits // 8))
    return g.finish("constant expressions the front end folds")


def unit_assign(g):
    """Assignment operators and increments on every type; the variable printed after each."""
    rng = g.rng
    targets = [g.new_var() for _ in range(rng.randint(1, 3))]
    g.new_vars(1, 2)
    for _ in range(rng.randint(4, 8)):
        x = rng.choice(targets)
        t = x.ty
        if rng.random() < 0.25:
            op = rng.choice(["++", "--"])
            pre = rng.random() < 0.5
            old = g.env[x.name]
            new = old + (1 if op == "++" else -1)
            if promote(t) is t and t.signed and not t.fits(new):
                continue
            new = t.wrap(new)
            if rng.random() < 0.5:
                r = g.fresh("r")
                g.stmt("%s %s = %s;" % (t.spellings[0], r, (op + x.name) if pre else (x.name + op)))
                g.env[r], g.vars[r] = (new if pre else old), t
                g.env[x.name] = new
                g.show(r, Var(r, t))
            else:
                g.stmt("%s;" % ((op + x.name) if pre else (x.name + op)))
                g.env[x.name] = new
            g.show(x.name, x)
            continue
        op = rng.choice(["+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"])
        for _ in range(20):
            e = g.expr(rng.randint(0, 2))
            if rng.random() < 0.4:
                e = make_lit(rng)
            if op in SHIFTS:
                e = g.count(e, promote(t)) if rng.random() < 0.7 else make_lit(rng, T["int"],
                                                                               rng.randrange(promote(t).bits))
            try:
                bin_ = Bin(op, x, e)
                v = convert(bin_.value(g.env), bin_.ty, t, False)
                break
            except UB:
                e = None
        if e is None:
            continue
        g.stmt("%s %s= %s;" % (x.name, op, e.text))
        g.env[x.name] = v
        g.show(x.name, x)
    return g.finish("assignment operators and increments")


def unit_shift(g):
    """Shifts of every type by counts below its width, signed values shifted right."""
    rng = g.rng
    g.new_vars(2, 4)
    for i in range(rng.randint(3, 6)):
        name = rng.choice(sorted(g.vars))
        a = Var(name, g.vars[name]) if rng.random() < 0.8 else g.expr(1, const=rng.random() < 0.5)
        lt = promote(a.ty)
        if rng.random() < 0.5:
            c = make_lit(rng, rng.choice([T["int"], T["uint"], T["llong"]]), rng.randrange(lt.bits))
        else:
            c = g.count(g.expr(1), lt)
        op = rng.choice(SHIFTS)
        g.show_defined("s%d" % i, lambda: g.fix(op, a, c))
    return g.finish("shifts")


def unit_compare(g):
    """Comparisons of signed and unsigned operands of every width, and logical operators over them."""
    rng = g.rng
    g.new_vars(3, 5)
    for i in range(rng.randint(4, 8)):
        a, b = g.expr(rng.randint(0, 1)), g.expr(rng.randint(0, 1))
        e = Bin(rng.choice(CMPS), a, b)
        if rng.random() < 0.3:
            e = Bin(rng.choice(LOGIC), e, Bin(rng.choice(CMPS), g.expr(0), g.expr(0)))
        if rng.random() < 0.15:
            e = Un("!", e)
        g.show_defined("t%d" % i, e)
    return g.finish("comparisons of signed and unsigned operands")


def unit_cast(g):
    """Chains of casts between every pair of integer types, on variables and on constants."""
    rng = g.rng
    g.new_vars(2, 3)
    for i in range(rng.randint(4, 8)):
        const = rng.random() < 0.5
        e = g.expr(rng.randint(0, 1), const)
        for _ in range(rng.randint(1, 3)):
            e = Cast(rng.choice(ALL), e, None)
        if rng.random() < 0.5:
            e = Bin(rng.choice(ARITH[:3] + BITS + CMPS), e, g.expr(0, const))
        g.show_defined("x%d" % i, (lambda b=e: g.fix(b.op, b.a, b.b)) if isinstance(e, Bin) else e)
    return g.finish("casts between integer types")


def unit_cond(g):
    """Conditional expressions whose arms have different types."""
    rng = g.rng
    g.new_vars(2, 4)
    for i in range(rng.randint(3, 6)):
        c = Bin(rng.choice(CMPS), g.expr(0), g.expr(0)) if rng.random() < 0.7 else g.expr(1)
        a, b = g.expr(rng.randint(0, 2)), g.expr(rng.randint(0, 2))
        e = Cond(c, a, b)
        try:
            e.value(g.env)
        except UB:
            continue
        if rng.random() < 0.4:
            t = rng.choice(ALL)
            r = g.declare(t, e, "r")
            g.show(r.name, r)
        else:
            g.show("q%d" % i, e)
    return g.finish("conditional expressions with arms of different types")


def unit_loop(g):
    """Loops: an accumulator updated by an expression of the counter, printed after the loop."""
    rng = g.rng
    g.new_vars(1, 3)
    acc_t = rng.choice(ALL)
    acc = g.new_var(acc_t)
    n = rng.randint(2, 12)
    i = g.fresh("i")
    it = rng.choice([T["int"], T["uint"], T["uchar"], T["short"], T["llong"], T["long"]])
    kind = rng.choice(["for", "while", "do"])
    for attempt in range(20):
        g.vars[i] = it
        g.env[i] = 0
        e = g.expr(rng.randint(1, 2))
        op = rng.choice(["+", "-", "^", "|", "*", "+"])
        if op == "*":
            e = Bin("|", e, Lit("1", T["int"], 1))
        guard = None
        if rng.random() < 0.4:
            guard = (rng.choice(["continue", "break"]), make_lit(rng, T["int"], rng.randint(2, 5)),
                     make_lit(rng, T["int"], rng.randrange(5)))
        env0 = dict(g.env)
        try:
            v = g.env[acc.name]
            k = 0
            while k < n:
                env0[i] = k
                env0[acc.name] = v
                if guard and k % guard[1].val == guard[2].val:
                    if guard[0] == "break":
                        break
                    k += 1
                    continue
                b = Bin(op, acc, e)
                v = convert(b.value(env0), b.ty, acc_t, False)
                k += 1
            break
        except UB:
            e = None
    del g.vars[i]
    del g.env[i]
    if e is None:
        return g.finish("a loop that did not come out")
    body = ["%s %s= %s;" % (acc.name, op, e.text)]
    if guard:
        body.insert(0, "if (%s %% %s == %s) %s;" % (i, guard[1].text, guard[2].text, guard[0]))
        if guard[0] == "continue" and kind != "for":
            body[0] = "if (%s %% %s == %s) { %s++; continue; }" % (i, guard[1].text, guard[2].text, i)
    sp = it.spellings[0]
    nl = make_lit(rng, T["int"], n)
    if kind == "for":
        g.stmt("for (%s %s = 0; %s < %s; %s++) {" % (sp, i, i, nl.text, i))
        for s in body:
            g.stmt("  " + s)
        g.stmt("}")
    elif kind == "while":
        g.stmt("%s %s = 0;" % (sp, i))
        g.stmt("while (%s < %s) {" % (i, nl.text))
        for s in body:
            g.stmt("  " + s)
        g.stmt("  %s++;" % i)
        g.stmt("}")
    else:
        g.stmt("%s %s = 0;" % (sp, i))
        g.stmt("do {")
        for s in body:
            g.stmt("  " + s)
        g.stmt("  %s++;" % i)
        g.stmt("} while (%s < %s);" % (i, nl.text))
    g.env[acc.name] = v
    g.show(acc.name, acc)
    return g.finish("a loop accumulating in one integer type")


def unit_switch(g):
    """A switch over a value of each round of a loop, with folded case constants and a default."""
    rng = g.rng
    st = rng.choice(SWITCHABLE)
    pt = promote(st)
    x = g.new_var(st)
    labels = []
    seen = set()
    for _ in range(rng.randint(2, 6)):
        for _ in range(10):
            if rng.random() < 0.5:
                e = g.expr(rng.randint(0, 2), const=True)
            else:
                v = pick_value(rng, st) if rng.random() < 0.7 else rng.randint(-3, 3)
                e = make_lit(rng, T["int"], abs(v)) if v >= 0 or not T["int"].fits(v) else Un("-", make_lit(
                    rng, T["int"], -v))
            if e.has_char_lit and rng.random() < 0.5:
                continue
            # A case constant is folded by the front end, which leaves sizes to C: no sizeof stands in one.
            if e.has_sizeof:
                continue
            # Nor a long long operand: the front end folds int constants only ("cannot evaluate expression at
            # compile time") and takes no long long constant as a pattern.
            if any(n.ty.bits == 64 for n in nodes(e)):
                continue
            # case p && e: is a case with a guard in the language, not the constant p && e.
            if isinstance(e, Bin) and e.op == "&&":
                continue
            try:
                cv = convert(e.value({}), e.ty, pt, True)
            except UB:
                continue
            if cv in seen:
                continue
            seen.add(cv)
            labels.append((e, cv))
            break
    # The values tested: each label's own value (converted to the variable's type) and a few others.
    tests = [st.wrap(cv) for _, cv in labels if rng.random() < 0.7] + [pick_value(rng, st) for _ in range(2)]
    arr = g.fresh("w")
    g.stmt("%s %s[%d] = {%s};" % (st.spellings[0], arr, len(tests),
                                  ", ".join(value_text(v, st) for v in tests)))
    j = g.fresh("j")
    g.stmt("for (int %s = 0; %s < %d; %s++) {" % (j, j, len(tests), j))
    g.stmt("  %s = %s[%s];" % (x.name, arr, j))
    g.stmt("  switch (%s) {" % x.name)
    for k, (e, cv) in enumerate(labels):
        g.stmt("  case %s:" % e.text)
        g.stmt('    printf("%s case %d\\n");' % (g.name, k))
        g.stmt("    break;")
    g.stmt("  default:")
    g.stmt('    printf("%s default\\n");' % g.name)
    g.stmt("    break;")
    g.stmt("  }")
    g.stmt("}")
    for v in tests:
        pv = convert(v, st, pt, False)
        hit = [k for k, (e, cv) in enumerate(labels) if cv == pv]
        g.expect.append("%s case %d" % (g.name, hit[0]) if hit else "%s default" % g.name)
    return g.finish("a switch with folded case constants")


def value_text(v, t):
    """A constant expression of value v that converts to t as v; int-typed when it fits."""
    if v < 0:
        if v == -(1 << 63):
            return "-9223372036854775807LL - 1"
        if v == -(1 << 31):
            return "-2147483647 - 1"
        return "-%d%s" % (-v, "" if -v <= T["int"].max else "LL")
    if v <= T["int"].max:
        return "%d" % v
    if v <= T["uint"].max and t.bits <= 32:
        return "%dU" % v
    return "%dULL" % v if t.key == "ullong" or v > T["llong"].max else "%dLL" % v


def unit_array(g):
    """A local array filled by a loop, read back with computed subscripts in bounds."""
    rng = g.rng
    et = rng.choice(ALL)
    n = rng.randint(2, 9)
    g.new_vars(1, 2)
    name = g.fresh("a")
    vals = [pick_value(rng, et) for _ in range(n)]
    g.stmt("%s %s[%d] = {%s};" % (g.spell(et), name, n, ", ".join(value_text(v, et) for v in vals)))
    g.env[name] = [et.wrap(v) for v in vals]
    g.arrays[name] = (et, n)
    i = g.fresh("i")
    g.vars[i] = T["int"]
    g.env[i] = 0
    e = None
    for _ in range(20):
        e = g.expr(rng.randint(1, 2))
        try:
            arr = list(g.env[name])
            for k in range(n):
                env = dict(g.env)
                env[i] = k
                env[name] = arr
                arr[k] = convert(e.value(env), e.ty, et, False)
            break
        except UB:
            e = None
    del g.vars[i]
    del g.env[i]
    if e is not None:
        g.stmt("for (int %s = 0; %s < %d; %s++)" % (i, i, n, i))
        g.stmt("  %s[%s] = %s;" % (name, i, e.text))
        g.env[name] = arr
    for k in range(n):
        g.show("%s_%d" % (name, k), Index(name, et, n, make_lit(rng, T["int"], k)))
    for k in range(rng.randint(1, 3)):
        e = g.expr(rng.randint(1, 2))
        g.show("e%d" % k, e)
    s = g.fresh("sum")
    st = rng.choice([T["ullong"], T["llong"], T["uint"]])
    g.stmt("%s %s = 0;" % (st.spellings[0], s))
    g.stmt("for (unsigned %s = 0; %s < sizeof(%s) / sizeof(%s[0]); %s++)" % (i, i, name, name, i))
    op = "+"
    try:
        total = 0
        for v in g.env[name]:
            b = Bin("+", Var("s", st), Var("x", et))
            total = convert(b.value({"s": total, "x": v}), b.ty, st, False)
    except UB:
        op = "^"
        total = 0
        for v in g.env[name]:
            b = Bin("^", Var("s", st), Var("x", et))
            total = convert(b.value({"s": total, "x": v}), b.ty, st, False)
    g.stmt("  %s %s= %s[%s];" % (s, op, name, i))
    g.env[s], g.vars[s] = total, st
    g.show(s, Var(s, st))
    return g.finish("an array with subscripts in bounds")


def unit_struct(g):
    """A struct of several integer types and bit-fields: initialised, assigned, passed and returned by value."""
    rng = g.rng
    sname = "%s_s" % g.name
    fields = []
    for k in range(rng.randint(2, 5)):
        if rng.random() < 0.25:
            base = rng.choice([T["uint"], T["int"]])
            width = rng.randint(1, 31)
            # A bit-field promotes to int: the model gives it a rank below int.
            ft = CType("%s:%d" % (base.key, width), [base.spellings[0]], width, base.signed, 2)
            decl = "%s f%d : %d;" % (base.spellings[0], k, width)
        else:
            ft = rng.choice(ALL)
            decl = "%s f%d;" % (g.spell(ft), k)
        fields.append(("f%d" % k, ft, decl))
    g.lines.append("struct %s {" % sname)
    for f, ft, decl in fields:
        g.lines.append("  " + decl)
    g.lines.append("};")
    fields = [(f, ft) for f, ft, decl in fields]
    vals = [pick_value(rng, ft) for f, ft in fields]
    s = g.fresh("s")
    g.stmt("struct %s %s = {%s};" % (sname, s, ", ".join(value_text(v, ft) for v, (f, ft) in zip(vals, fields))))
    for (f, ft), v in zip(fields, vals):
        g.env["%s.%s" % (s, f)] = ft.wrap(v)
        g.vars["%s.%s" % (s, f)] = ft
    for _ in range(rng.randint(2, 5)):
        f, ft = rng.choice(fields)
        lhs = "%s.%s" % (s, f)
        e = g.expr(rng.randint(1, 2))
        op = rng.choice(["", "", "+", "^", "|"])
        try:
            v = convert((Bin(op, Var(lhs, ft), e) if op else e).value(g.env),
                        (Bin(op, Var(lhs, ft), e) if op else e).ty, ft, False)
        except UB:
            continue
        g.stmt("%s %s= %s;" % (lhs, op, e.text))
        g.env[lhs] = v
    for f, ft in fields:
        g.show("%s_%s" % (s, f), Var("%s.%s" % (s, f), ft))
    # A helper taking the struct by value and combining its fields in unsigned long long.
    h = "%s_sum" % g.name
    g.lines.append("unsigned long long %s(struct %s p) { return %s; }" % (
        h, sname, " + ".join("(unsigned long long)p.%s" % f for f, ft in fields)))
    total = sum(convert(g.env["%s.%s" % (s, f)], ft, T["ullong"], False) for f, ft in fields) % (1 << 64)
    g.stmt('printf("%s.%s = ");' % (g.name, h))
    g.stmt("cdiff_ull(%s(%s));" % (h, s))
    g.expect.append("%s.%s = %d" % (g.name, h, total))
    # A helper returning a struct built from an int.
    mk = "%s_make" % g.name
    g.lines.append("struct %s %s(int k) { struct %s r = {%s}; return r; }" % (
        sname, mk, sname, ", ".join("k" for _ in fields)))
    k = pick_value(rng, T["int"])
    s2 = g.fresh("s")
    g.stmt("struct %s %s = %s(%s);" % (sname, s2, mk, value_text(k, T["int"])))
    for f, ft in fields:
        g.env["%s.%s" % (s2, f)] = ft.wrap(k)
        g.show("%s_%s" % (s2, f), Var("%s.%s" % (s2, f), ft))
    return g.finish("a struct of integer fields and bit-fields")


def unit_call(g):
    """Helper functions whose parameters and results convert the arguments of calls."""
    rng = g.rng
    g.new_vars(1, 3)
    fns = []
    for k in range(rng.randint(1, 2)):
        name = "%s_f%d" % (g.name, k)
        ptys = [rng.choice(ALL) for _ in range(rng.randint(1, 3))]
        pnames = ["p%d" % j for j in range(len(ptys))]
        rty = rng.choice(ALL)
        saved_vars, saved_env = g.vars, g.env
        # The body sees only the parameters; it must be free of UB for every call made below.
        g.vars = dict(zip(pnames, ptys))
        g.env = {p: pick_value(rng, t) for p, t in zip(pnames, ptys)}
        saved_arrays, g.arrays = g.arrays, {}
        body = g.expr(rng.randint(1, 3))
        g.vars, g.env, g.arrays = saved_vars, saved_env, saved_arrays
        fn = (name, ptys, rty, body, pnames)
        # One line: the shrinker drops lines, and a function without its return would compute nothing known.
        g.lines.append("%s %s(%s) { return %s; }" % (
            rty.spellings[0], name, ", ".join("%s %s" % (t.spellings[0], p) for t, p in zip(ptys, pnames)),
            body.text))
        fns.append(fn)
    for i in range(rng.randint(2, 5)):
        fn = rng.choice(fns)
        for _ in range(20):
            args = [g.expr(rng.randint(0, 2)) for _ in fn[1]]
            if rng.random() < 0.2 and len(fns) > 1:
                other = rng.choice(fns)
                args[0] = Call(other, [g.expr(0) for _ in other[1]])
            c = Call(fn, args)
            try:
                c.value(g.env)
                break
            except UB:
                c = None
        if c is not None:
            g.show("call%d" % i, c)
    return g.finish("calls converting their arguments and results")


def unit_format(g):
    """printf with flags, widths, precisions and length modifiers."""
    rng = g.rng
    g.new_vars(2, 3)
    for i in range(rng.randint(3, 6)):
        e = g.expr(rng.randint(0, 2))
        t = e.ty
        if t.bits == 64:
            e = Cast(T["int"], e)
            t = T["int"]
        v = e.value(g.env)
        flags = "".join(rng.sample(["-", "0", "+", " ", "#"], rng.randint(0, 2)))
        width = str(rng.randint(1, 12)) if rng.random() < 0.5 else ""
        prec = "." + str(rng.randint(0, 6)) if rng.random() < 0.3 else ""
        conv = rng.choice(["d", "i", "u", "x", "X", "o"]) if t.signed else rng.choice(["u", "x", "X", "o"])
        if conv in "di" and "#" in flags:
            flags = flags.replace("#", "")
        if conv == "u" and "#" in flags:
            flags = flags.replace("#", "")
        if conv in "di":
            cast = T["long"] if t.key in ("long",) else T["int"]
            length = "l" if cast.key == "long" else ""
        else:
            cast = T["ulong"] if t.key in ("ulong", "long") else T["uint"]
            length = "l" if cast.key == "ulong" else ""
        directive = "%" + flags + width + prec + length + conv
        arg = e if e.ty is cast else Cast(cast, e)
        pv = arg.value(g.env)
        g.stmt('printf("%s.f%d = [%s]\\n", %s);' % (g.name, i, directive, arg.text))
        g.expect.append("%s.f%d = [%s]" % (g.name, i, c_format(flags, width, prec, conv, pv)))
    if rng.random() < 0.5:
        e = g.expr(1)
        c = Bin("+", Bin("%", Cast(T["uint"], e), make_lit(rng, T["uint"], 26)), Lit("'a'", T["int"], 97,
                                                                                      char_lit=True))
        v = c.value(g.env)
        g.stmt('printf("%s.char = %%c\\n", %s);' % (g.name, c.text))
        g.expect.append("%s.char = %s" % (g.name, chr(v)))
    return g.finish("printf conversions with flags, widths and precisions")


def c_format(flags, width, prec, conv, v):
    """What C's printf writes for one integer conversion."""
    neg = v < 0
    digits = {"d": str(abs(v)), "i": str(abs(v)), "u": str(v), "x": "%x" % v, "X": "%X" % v, "o": "%o" % v}[conv]
    p = int(prec[1:]) if prec else None
    if p is not None:
        digits = "" if p == 0 and v == 0 else digits.rjust(p, "0")
    if "#" in flags and conv == "o" and not digits.startswith("0"):
        digits = "0" + digits
    prefix = ("0x" if conv == "x" else "0X") if "#" in flags and conv in "xX" and v != 0 else ""
    sign = "-" if neg else ("+" if "+" in flags and conv in "di" else (" " if " " in flags and conv in "di" else ""))
    w = int(width) if width else 0
    body = sign + prefix + digits
    if len(body) < w:
        if "-" in flags:
            body = body.ljust(w)
        elif "0" in flags and p is None:
            body = sign + prefix + digits.rjust(w - len(sign) - len(prefix), "0")
        else:
            body = body.rjust(w)
    return body


def unit_place(g):
    """Assignments through places: array elements, a pointer to a local, and enumerators in expressions."""
    rng = g.rng
    et = rng.choice(ALL)
    n = rng.randint(2, 6)
    arr = g.fresh("a")
    vals = [pick_value(rng, et) for _ in range(n)]
    g.stmt("%s %s[%d] = {%s};" % (g.spell(et), arr, n, ", ".join(value_text(v, et) for v in vals)))
    g.env[arr] = [et.wrap(v) for v in vals]
    # A pointer to a char is zero-terminated in the language unless it says otherwise: the pointer here is to
    # a wider type.
    x = g.new_var(g.rng.choice([t for t in ALL if t.bits > 8]))
    ptr = g.fresh("p")
    g.stmt("%s *%s = &%s;" % (x.ty.spellings[0], ptr, x.name))
    # An enumeration whose constants are folded expressions.
    en = "%s_e" % g.name
    consts = []
    for k in range(rng.randint(1, 3)):
        e = g.expr(rng.randint(0, 2), const=True)
        if any(m.ty.bits == 64 or m.has_sizeof for m in nodes(e)):
            continue
        try:
            v = e.value({})
        except UB:
            continue
        if not T["int"].fits(v):
            continue
        consts.append(("%s_k%d" % (g.name, k), e, v))
    if consts:
        g.lines.append("enum %s { %s };" % (en, ", ".join("%s = %s" % (c, e.text) for c, e, v in consts)))
        for c, e, v in consts:
            g.env[c] = v
            g.vars[c] = T["int"]
            g.show(c, Var(c, T["int"]))
    for _ in range(rng.randint(3, 6)):
        op = rng.choice(["+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", ""])
        if rng.random() < 0.5:
            k = rng.randrange(n)
            lhs, lt, cur = "%s[%d]" % (arr, k), et, g.env[arr][k]
        else:
            lhs, lt, cur = "*" + ptr, x.ty, g.env[x.name]
        done = False
        for _ in range(20):
            e = g.expr(rng.randint(0, 2))
            if op in SHIFTS:
                e = g.count(e, promote(lt))
            try:
                if op:
                    b = Bin(op, Var("lhs", lt), e)
                    v = convert(b.value(dict(g.env, lhs=cur)), b.ty, lt, False)
                else:
                    v = convert(e.value(g.env), e.ty, lt, False)
            except UB:
                continue
            done = True
            break
        if not done:
            continue
        if rng.random() < 0.3:
            # The assignment's own value, in a comma expression.
            r = g.fresh("r")
            g.stmt("%s %s = (%s %s= %s, %s);" % (lt.spellings[0], r, lhs, op, e.text, lhs))
            g.env[r], g.vars[r] = v, lt
        else:
            g.stmt("%s %s= %s;" % (lhs, op, e.text))
        if lhs.startswith("*"):
            g.env[x.name] = v
            d = Var(x.name, lt)
            d.text = "*" + ptr
            g.show("deref", d)
        else:
            g.env[arr][k] = v
            g.show("%s_%d" % (arr, k), Index(arr, et, n, make_lit(rng, T["int"], k)))
    if rng.random() < 0.5:
        k = rng.randrange(n)
        pre = rng.random() < 0.5
        op = rng.choice(["++", "--"])
        old = g.env[arr][k]
        new = old + (1 if op == "++" else -1)
        if not (promote(et) is et and et.signed and not et.fits(new)):
            new = et.wrap(new)
            r = g.fresh("r")
            g.stmt("%s %s = %s;" % (et.spellings[0], r, (op + "%s[%d]" % (arr, k)) if pre else ("%s[%d]" % (arr, k) + op)))
            g.env[r], g.vars[r] = (new if pre else old), et
            g.env[arr][k] = new
            g.show(r, Var(r, et))
            g.show("%s_%d" % (arr, k), Index(arr, et, n, make_lit(rng, T["int"], k)))
    return g.finish("assignments through array elements and a pointer, enumerators")


def unit_global(g):
    """A global changed by a helper function called as a statement, and a counter in a static local."""
    rng = g.rng
    gt = rng.choice(ALL)
    gname = "%s_g" % g.name
    v0 = pick_value(rng, gt)
    g.lines.append("%s %s = %s;" % (g.spell(gt), gname, value_text(v0, gt)))
    g.env[gname], g.vars[gname] = gt.wrap(v0), gt
    pt = rng.choice(ALL)
    op = rng.choice(["+", "-", "^", "|", "&", "*", "/", "%"])
    step = "%s_step" % g.name
    g.lines.append("void %s(%s k) { %s %s= k; }" % (step, pt.spellings[0], gname, op))
    count = "%s_count" % g.name
    g.lines.append("int %s(void) { static int n = 0; n += 1; return n; }" % count)
    g.new_vars(1, 2)
    calls = 0
    for i in range(rng.randint(2, 5)):
        for _ in range(20):
            e = g.expr(rng.randint(0, 2))
            try:
                k = convert(e.value(g.env), e.ty, pt, False)
                b = Bin(op, Var("x", gt), Var("k", pt))
                v = convert(b.value({"x": g.env[gname], "k": k}), b.ty, gt, False)
            except UB:
                continue
            g.stmt("%s(%s);" % (step, e.text))
            g.env[gname] = v
            g.show(gname, Var(gname, gt))
            break
        if rng.random() < 0.5:
            calls += 1
            g.stmt('printf("%s.count = %%d\\n", %s());' % (g.name, count))
            g.expect.append("%s.count = %d" % (g.name, calls))
    return g.finish("a global changed by calls, a static local counting them")


UNITS = [(unit_arith, 4), (unit_fold, 3), (unit_assign, 3), (unit_shift, 2), (unit_compare, 2), (unit_cast, 2),
         (unit_cond, 2), (unit_loop, 2), (unit_switch, 2), (unit_array, 2), (unit_struct, 2), (unit_call, 2),
         (unit_format, 1), (unit_place, 2), (unit_global, 1)]


def generate(seed):
    rng = random.Random(seed)
    units = []
    kinds = [f for f, w in UNITS for _ in range(w)]
    for k in range(rng.randint(4, 8)):
        f = rng.choice(kinds)
        name = "u%d_%s" % (k, f.__name__[5:])
        units.append(f(Gen(rng, name)))
    return units


def check_model(seed, out):
    """The lines the model predicts for program seed against a real output: the first line that differs."""
    want = [l for u in generate(seed) for l in u.expect]
    got = out.splitlines()
    for k, (w, o) in enumerate(zip(want, got)):
        if w != o:
            return "line %d: model %r, output %r" % (k + 1, w, o)
    if len(want) != len(got):
        return "the model predicts %d lines, the output has %d" % (len(want), len(got))
    return None
