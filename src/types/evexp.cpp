// Constant-expression evaluation: the values known at compile time, folded into the tree in place.
#include "evexp.h"

#include "kinds.h"
#include "list.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {

// The signed zero only fills the field. The functions here test known before they read cnst, so an
// unknown result must not be taken for the value 0.
const_eval_t unknown() { return {Omb_Absyn_Int_c(Omb_Absyn_Signed, 0), false}; }
const_eval_t known(cnst_t c) { return {c, true}; }
const_eval_t known_int(sign_t s, int v) { return known(Omb_Absyn_Int_c(s, v)); }

// Replaces e's raw form by a constant holding r's value when r is known.
const_eval_t fold(exp_t e, const_eval_t r) {
  // Only the raw form is swapped and the expression node stays, so whoever holds this exp_t sees
  // the constant, and evaluating it again ends at once in the Const_e case. An unknown r changes
  // nothing and is handed back as it came.
  if (r.known) e->r = Omb_Absyn_mk<Omb_Absyn_Const_e>(r.cnst);
  return r;
}

// The answer is dropped, so a caller carries on in the same way whether or not the two types
// unify.
void unify(type_t a, type_t b) { (void)Omb_Unify_unify(a, b); }

bool is_int_variant(const cnst_t &c) {
  return c.tag == Omb_Absyn_Char_c_tag || c.tag == Omb_Absyn_Short_c_tag || c.tag == Omb_Absyn_Int_c_tag ||
         c.tag == Omb_Absyn_LongLong_c_tag;
}

// The sign of an int or long long constant as C reads its type: unsigned, or
// else signed (a literal without suffix carries no sign and is signed).
sign_t c_sign(const cnst_t &c) { return c.sign == Omb_Absyn_Unsigned ? Omb_Absyn_Unsigned : Omb_Absyn_Signed; }

// The value of an integer constant as C gives it, widened to 64 bits: a char
// or short promoted to int, an unsigned int zero-extended, a signed one
// sign-extended; false for other constants.
bool int_value(const cnst_t &c0, long long *v) {
  // After promotion no char or short is left, so the switch needs only the two wide tags. An
  // unsigned int holding the bits of -1 comes out as 4294967295, a signed one as -1. On false, *v
  // is not written.
  cnst_t c = Omb_Evexp_promote_const(c0);
  switch (c.tag) {
    case Omb_Absyn_Int_c_tag:
      *v = c.sign == Omb_Absyn_Unsigned ? static_cast<long long>(static_cast<unsigned>(c.i)) : c.i;
      return true;
    case Omb_Absyn_LongLong_c_tag: *v = c.ll; return true;
    default: return false;
  }
}

// Wrapping 32-bit arithmetic.
int wrap(unsigned v) { return static_cast<int>(v); }

// A value converted to an integer type, as a C cast converts it: cut to the
// type's width and read with its sign.
cnst_t convert_int(long long v, sign_t s, size_of_t size) {
  // The narrowing casts keep the low bits: 300 cast to unsigned char is stored as 44, that is 300
  // - 256. Sizes other than char, short and long long take the default and are cut to 32 bits.
  auto bits = static_cast<unsigned long long>(v);
  switch (size) {
    case Omb_Absyn_Char_sz: return Omb_Absyn_Char_c(s, static_cast<char>(bits));
    case Omb_Absyn_Short_sz: return Omb_Absyn_Short_c(s, static_cast<short>(bits));
    case Omb_Absyn_LongLong_sz: return Omb_Absyn_LongLong_c(s, v);
    default: return Omb_Absyn_Int_c(s, wrap(static_cast<unsigned>(bits)));
  }
}

// Evaluates the operand first, which folds it even when the cast itself stays. Only two kinds of
// target give a known result: an integer type and a tag type. With any other target the cast
// remains in the tree.
const_eval_t eval_cast(exp_t e, type_t t, exp_t a) {
  const_eval_t r = Omb_Evexp_eval_const_exp(a);
  if (!r.known) return r;
  type_t ct = Omb_Absyn_compress(t);
  auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(ct);
  if (app == nullptr) return unknown();
  long long v;
  if (auto *ic = Omb_Absyn_dyn<Omb_Absyn_IntCon>(app->con)) {
    if (!int_value(r.cnst, &v)) return unknown();
    return fold(e, known(convert_int(v, ic->sign, ic->size)));
  }
  // A tag type carries its value as a type argument, so besides folding the cast, this ties that
  // argument to the operand's value. A cast of the constant 5 unifies the argument with the
  // valueof type of 5 and folds to the unsigned int 5.
  if (Omb_Absyn_is<Omb_Absyn_TagCon>(app->con)) {
    if (app->args == nullptr) return unknown();
    // The value must be representable as an unsigned int. A negative operand or a long long
    // constant is refused before the unification, so the type argument is not touched for them.
    if (r.cnst.tag == Omb_Absyn_LongLong_c_tag || !int_value(r.cnst, &v) || v < 0 || v > 0xffffffffLL) return unknown();
    unify(app->args->hd, Omb_Absyn_valueof_type(Omb_Absyn_const_exp(r.cnst, 0)));
    return fold(e, known_int(Omb_Absyn_Unsigned, wrap(static_cast<unsigned>(v))));
  }
  return unknown();
}

// Only integer constants have a truth value here. Null, string and floating constants come out as
// not known, although the ! operator does turn a null constant into 1.
bool_eval_t as_bool(const_eval_t r) {
  if (!r.known) return {false, false};
  cnst_t c = Omb_Evexp_promote_const(r.cnst);
  if (c.tag == Omb_Absyn_Int_c_tag) return {c.i != 0, true};
  if (c.tag == Omb_Absyn_LongLong_c_tag) return {c.ll != 0, true};
  return {false, false};
}

// Reduces a truth value to the int 0 or 1 that C gives for && and ||, so 1 && 7 folds to 1 and not
// to 7.
const_eval_t bool_result(bool_eval_t b) {
  if (!b.known) return unknown();
  return known_int(Omb_Absyn_Signed, b.value ? 1 : 0);
}

}  // namespace

// C's integer promotions: an int holds every char and short value, so the
// result is a signed int; an unsigned char or short is zero-extended.
cnst_t Omb_Evexp_promote_const(cnst_t c) {
  // The sign has to be read before the constant is rebuilt, as it decides how the narrow value
  // widens: the byte 0xff becomes 255 when unsigned and -1 otherwise, and both results are signed
  // ints.
  bool uns = c.sign == Omb_Absyn_Unsigned;
  if (c.tag == Omb_Absyn_Char_c_tag)
    return Omb_Absyn_Int_c(Omb_Absyn_Signed, uns ? static_cast<unsigned char>(c.c) : static_cast<signed char>(c.c));
  if (c.tag == Omb_Absyn_Short_c_tag)
    return Omb_Absyn_Int_c(Omb_Absyn_Signed, uns ? static_cast<unsigned short>(c.s) : c.s);
  return c;
}

uint_eval_t Omb_Evexp_eval_const_uint_exp(exp_t e) {
  const_eval_t r = Omb_Evexp_eval_const_exp(e);
  if (!r.known) return {0, false};
  return Omb_Evexp_uint_of_const(r.cnst);
}

// Works on the constant alone and touches no tree, which lets the comparison of size expressions
// use it directly on two constants.
uint_eval_t Omb_Evexp_uint_of_const(cnst_t k) {
  cnst_t c = Omb_Evexp_promote_const(k);
  switch (c.tag) {
    case Omb_Absyn_Int_c_tag: return {static_cast<unsigned>(c.i), true};
    case Omb_Absyn_LongLong_c_tag: {
      auto v = static_cast<unsigned long long>(c.ll);
      unsigned hi = static_cast<unsigned>(v >> 32);
      // A long long is accepted if its upper half is all zeros or all ones, and then its low 32
      // bits are the result. So -1 gives 4294967295, while 4294967296 has an upper half of 1 and
      // is not known.
      if (hi == 0 || hi == 0xffffffffu) return {static_cast<unsigned>(v), true};
      return {0, false};
    }
    case Omb_Absyn_Null_c_tag: return {0, true};
    default: return {0, false};
  }
}

bool_eval_t Omb_Evexp_eval_const_bool_exp(exp_t e) { return as_bool(Omb_Evexp_eval_const_exp(e)); }

// The operand is promoted first and the result has the promoted type, as in
// C: -1U stays unsigned, ~0 is the int -1, !x is an int.
const_eval_t Omb_Evexp_eval_const_unprimop(primop_t p, exp_t e) {
  // Evaluating the operand folds it in place, but the operator's own node is not available here.
  // The caller, Omb_Evexp_eval_const_exp, folds that one with the result.
  const_eval_t r = Omb_Evexp_eval_const_exp(e);
  if (!r.known) return r;
  // Constants that are not integers allow only two operators: + gives the constant back as it is,
  // and ! of null is 1.
  if (!is_int_variant(r.cnst)) {
    if (p == Omb_Absyn_Plus) return r;
    if (p == Omb_Absyn_Not && r.cnst.tag == Omb_Absyn_Null_c_tag) return known_int(Omb_Absyn_Signed, 1);
    return unknown();
  }
  cnst_t c = Omb_Evexp_promote_const(r.cnst);
  bool wide = c.tag == Omb_Absyn_LongLong_c_tag;
  // Both readings are prepared here, and wide says which of them holds the operand. The arithmetic
  // below is done unsigned because negating the most negative signed value overflows, which C++
  // leaves undefined; unsigned, it wraps to itself.
  auto ull = static_cast<unsigned long long>(c.ll);
  auto ui = static_cast<unsigned>(c.i);
  switch (p) {
    case Omb_Absyn_Plus: return known(c);
    case Omb_Absyn_Minus:
      if (wide) return known(Omb_Absyn_LongLong_c(c_sign(c), static_cast<long long>(0ull - ull)));
      return known_int(c_sign(c), wrap(0u - ui));
    case Omb_Absyn_Not: return known_int(Omb_Absyn_Signed, (wide ? c.ll == 0 : c.i == 0) ? 1 : 0);
    case Omb_Absyn_Bitnot:
      if (wide) return known(Omb_Absyn_LongLong_c(c_sign(c), static_cast<long long>(~ull)));
      return known_int(c_sign(c), wrap(~ui));
    default: return unknown();
  }
}

const_eval_t Omb_Evexp_eval_const_binprimop(primop_t p, exp_t e1, exp_t e2) {
  // Both operands are evaluated before either result is tested, so each one is folded even when
  // the other is not known and the operator has to stay.
  const_eval_t r1 = Omb_Evexp_eval_const_exp(e1);
  const_eval_t r2 = Omb_Evexp_eval_const_exp(e2);
  if (!r1.known || !r2.known) return unknown();
  cnst_t c1 = Omb_Evexp_promote_const(r1.cnst), c2 = Omb_Evexp_promote_const(r2.cnst);
  // Only 32-bit operands are computed. With a long long, null, string or floating operand the
  // result is not known and the expression is kept.
  if (c1.tag != Omb_Absyn_Int_c_tag || c2.tag != Omb_Absyn_Int_c_tag) return unknown();
  int a = c1.i, b = c2.i;
  // The test must come before the switch, since dividing by zero here would be undefined in the
  // compiler itself. After the error the left operand stands in as a known result, so evaluation
  // can go on.
  if ((p == Omb_Absyn_Div || p == Omb_Absyn_Mod || p == Omb_Absyn_UDiv || p == Omb_Absyn_UMod) && b == 0) {
    Omb_Warn_err2(e2->loc, "division by zero in constant expression");
    return known(c1);
  }
  // The result has the type C's usual conversions give the operands: unsigned
  // when either is, else int; a shift has its promoted left operand's type.
  // The operator says whether a division, a remainder or a comparison is
  // signed: type checking chose it from the operands' types.
  bool u = c1.sign == Omb_Absyn_Unsigned || c2.sign == Omb_Absyn_Unsigned;
  sign_t common = u ? Omb_Absyn_Unsigned : Omb_Absyn_Signed;
  sign_t left = c_sign(c1);
  // The same bits are kept in both readings. Sums, products and differences use the unsigned one,
  // where overflow wraps: 2147483647 + 1 gives the bits of -2147483648, while signed overflow
  // would be undefined in C++.
  auto ua = static_cast<unsigned>(a), ub = static_cast<unsigned>(b);
  auto arith = [&](unsigned v) { return known_int(common, wrap(v)); };
  auto truth = [&](bool v) { return known_int(Omb_Absyn_Signed, v ? 1 : 0); };
  switch (p) {
    case Omb_Absyn_Plus: return arith(ua + ub);
    case Omb_Absyn_Times: return arith(ua * ub);
    case Omb_Absyn_Minus: return arith(ua - ub);
    case Omb_Absyn_Div:
      // The most negative int divided by -1 wraps to itself.
      return known_int(Omb_Absyn_Signed, b == -1 ? wrap(0u - ua) : a / b);
    // The divisor -1 is taken apart because the most negative int % -1 overflows in C++. The
    // remainder by -1 is 0 for every left operand.
    case Omb_Absyn_Mod: return known_int(Omb_Absyn_Signed, b == -1 ? 0 : a % b);
    // Uses the unsigned readings, so an operand with the bits of -1 counts as 4294967295, and
    // dividing it by 2 gives 2147483647.
    case Omb_Absyn_UDiv: return known_int(Omb_Absyn_Unsigned, wrap(ua / ub));
    case Omb_Absyn_UMod: return known_int(Omb_Absyn_Unsigned, wrap(ua % ub));
    // Equality needs no unsigned twin: two 32-bit operands are equal exactly when their bits are,
    // so -1 equals 4294967295U, as it does after C's conversions.
    case Omb_Absyn_Eq: return truth(a == b);
    case Omb_Absyn_Neq: return truth(a != b);
    case Omb_Absyn_Gt:
    case Omb_Absyn_Lt:
    case Omb_Absyn_Gte:
    case Omb_Absyn_Lte:
      return truth(p == Omb_Absyn_Gt ? a > b : p == Omb_Absyn_Lt ? a < b : p == Omb_Absyn_Gte ? a >= b : a <= b);
    // The operator alone picks the reading. With operands -1 and 1, UGt compares 4294967295 with 1
    // and is true, where Gt is false. The result is a signed int either way.
    case Omb_Absyn_UGt:
    case Omb_Absyn_ULt:
    case Omb_Absyn_UGte:
    case Omb_Absyn_ULte:
      return truth(p == Omb_Absyn_UGt    ? ua > ub
                   : p == Omb_Absyn_ULt  ? ua < ub
                   : p == Omb_Absyn_UGte ? ua >= ub
                                         : ua <= ub);
    case Omb_Absyn_Bitand: return arith(ua & ub);
    case Omb_Absyn_Bitor: return arith(ua | ub);
    case Omb_Absyn_Bitxor: return arith(ua ^ ub);
    case Omb_Absyn_Bitlshift:
      if (c2.sign == Omb_Absyn_Signed && b < 0) Omb_Warn_warn(e2->loc, Omb_lit("left shift count is negative"));
      // The count is cut to its low five bits, because C++ leaves a shift of a 32-bit value by 32
      // or more undefined. A count of 33 shifts by 1, and a count of -1, after the warning, by 31.
      return known_int(left, wrap(ua << (ub & 31u)));
    case Omb_Absyn_Bitlrshift:
      if (c2.sign == Omb_Absyn_Signed && b < 0) Omb_Warn_warn(e2->loc, Omb_lit("right shift count is negative"));
      if (left == Omb_Absyn_Signed) {
        // An arithmetic shift: the vacated bits copy the sign bit.
        unsigned n = ub & 31u;
        unsigned v = ua >> n;
        // Shifting -8 right by 1 first gives 0x7ffffffc. The mask ~(~0u >> 1) is 0x80000000, and
        // with it the result is 0xfffffffc, which is -4.
        if (a < 0 && n > 0) v |= ~(~0u >> n);
        return known_int(Omb_Absyn_Signed, wrap(v));
      }
      return known_int(Omb_Absyn_Unsigned, wrap(ua >> (ub & 31u)));
    default:  // Not, Bitnot, Numelts, Tagof take one operand
      // As with division by zero, the left operand is the result after the error, so the caller
      // still gets a known constant to fold.
      Omb_Warn_err2(e1->loc, "bad constant expression");
      return known(c1);
  }
}

// Walks the expression from the top and folds on the way back up, so operands are constants by the
// time their operator is replaced. Variants not listed have no known value, and their
// sub-expressions are not visited.
const_eval_t Omb_Evexp_eval_const_exp(exp_t e) {
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Const_e::tag_value: return known(static_cast<Omb_Absyn_Const_e *>(r)->c);
    // Counts as a known 0 but is not folded, so the node keeps its text in the tree.
    case Omb_Absyn_Pragma_e::tag_value: return known_int(Omb_Absyn_Signed, 0);
    case Omb_Absyn_Primop_e::tag_value: {
      auto *p = static_cast<Omb_Absyn_Primop_e *>(r);
      // A primop is told apart by its operand count alone: one is unary, two is binary. No
      // operands or more than two is an error, which yields a known 0 without folding the node.
      if (p->es == nullptr) {
        Omb_Warn_err2(e->loc, "bad static expression (no args to primop)");
        return known_int(Omb_Absyn_Signed, 0);
      }
      if (p->es->tl == nullptr) return fold(e, Omb_Evexp_eval_const_unprimop(p->op, p->es->hd));
      if (p->es->tl->tl == nullptr) return fold(e, Omb_Evexp_eval_const_binprimop(p->op, p->es->hd, p->es->tl->hd));
      Omb_Warn_err2(e->loc, "bad static expression (too many args to primop)");
      return known_int(Omb_Absyn_Signed, 0);
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(r);
      bool_eval_t b = Omb_Evexp_eval_const_bool_exp(c->e1);
      if (!b.known) {
        // The results are ignored; the calls are made for their effect, the folding of constants
        // inside both branches.
        Omb_Evexp_eval_const_exp(c->e2);
        Omb_Evexp_eval_const_exp(c->e3);
        return unknown();
      }
      // Only the chosen branch is evaluated, so an error in the other is not reported: 1 ? 4 : 1 /
      // 0 folds to 4 with no complaint about the division.
      return fold(e, Omb_Evexp_eval_const_exp(b.value ? c->e2 : c->e3));
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_And_e *>(r);
      bool_eval_t b = Omb_Evexp_eval_const_bool_exp(a->e1);
      // An unknown left side leaves the whole unknown, even when the right side is a constant 0.
      // The right side is still visited to fold it.
      if (!b.known) {
        Omb_Evexp_eval_const_exp(a->e2);
        return unknown();
      }
      // The right side is skipped as in C, so 0 && 1 / 0 folds to 0 and reports nothing.
      if (!b.value) return fold(e, known_int(Omb_Absyn_Signed, 0));
      return fold(e, bool_result(Omb_Evexp_eval_const_bool_exp(a->e2)));
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *o = static_cast<Omb_Absyn_Or_e *>(r);
      bool_eval_t b = Omb_Evexp_eval_const_bool_exp(o->e1);
      if (!b.known) {
        Omb_Evexp_eval_const_exp(o->e2);
        return unknown();
      }
      // Mirrors the && case: a true left side settles the result as 1, and the right side is
      // neither evaluated nor folded.
      if (b.value) return fold(e, known_int(Omb_Absyn_Signed, 1));
      return fold(e, bool_result(Omb_Evexp_eval_const_bool_exp(o->e2)));
    }
    case Omb_Absyn_Cast_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Cast_e *>(r);
      return eval_cast(e, c->t, c->e);
    }
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value: {
      enumfield_t f = r->tag == Omb_Absyn_Enum_e::tag_value ? static_cast<Omb_Absyn_Enum_e *>(r)->ef
                                                            : static_cast<Omb_Absyn_AnonEnum_e *>(r)->ef;
      // An enumerator whose tag has not been filled in yet has no known value.
      if (f == nullptr || f->tag == nullptr) return unknown();
      // Evaluating the tag also folds the enumerator's own tag expression, so later uses of the
      // same enumerator find a constant there.
      return fold(e, Omb_Evexp_eval_const_exp(f->tag));
    }
    case Omb_Absyn_Valueof_e::tag_value: {
      type_t t = Omb_Absyn_compress(static_cast<Omb_Absyn_Valueof_e *>(r)->t);
      auto *v = Omb_Absyn_dyn<Omb_Absyn_ValueofType>(t);
      if (v == nullptr) return unknown();
      // The node takes over the raw form of the expression inside the type, so it stops being a
      // Valueof_e even when the inner value turns out not to be known. A type that is not a
      // ValueofType leaves the node as it is.
      e->r = v->e->r;
      return Omb_Evexp_eval_const_exp(v->e);
    }
    default: return unknown();
  }
}

// Answers a different question from evaluation: sizeof and offsetof give true here, though
// Omb_Evexp_eval_const_exp has no value for them. Nothing is folded, and a variant not listed
// gives false.
bool Omb_Evexp_c_can_eval(exp_t e) {
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Const_e::tag_value:
    case Omb_Absyn_Sizeoftype_e::tag_value:
    case Omb_Absyn_Sizeofexp_e::tag_value:
    case Omb_Absyn_Offsetof_e::tag_value:
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value: return true;
    case Omb_Absyn_Primop_e::tag_value: {
      auto *p = static_cast<Omb_Absyn_Primop_e *>(r);
      // Numelts depends on the bound in the argument's type, not on the argument as an expression.
      // Without a type on the argument, or without a bound in that type, the answer is false.
      if (p->op == Omb_Absyn_Numelts && p->es) {
        exp_t a = p->es->hd;
        if (a->topt == nullptr) return false;
        exp_opt_t bound = Omb_Tcutil_get_type_bound(a->topt);
        return bound ? Omb_Evexp_c_can_eval(bound) : false;
      }
      for (list_t<exp_t> l = p->es; l; l = l->tl)
        if (!Omb_Evexp_c_can_eval(l->hd)) return false;
      return true;
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(r);
      // All three parts must qualify, even if the condition is constant, because no value is
      // computed here to pick a branch.
      return Omb_Evexp_c_can_eval(c->e1) && Omb_Evexp_c_can_eval(c->e2) && Omb_Evexp_c_can_eval(c->e3);
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_And_e *>(r);
      return Omb_Evexp_c_can_eval(a->e1) && Omb_Evexp_c_can_eval(a->e2);
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *o = static_cast<Omb_Absyn_Or_e *>(r);
      return Omb_Evexp_c_can_eval(o->e1) && Omb_Evexp_c_can_eval(o->e2);
    }
    // Only the operand decides; the target type is not examined.
    case Omb_Absyn_Cast_e::tag_value: return Omb_Evexp_c_can_eval(static_cast<Omb_Absyn_Cast_e *>(r)->e);
    default: return false;
  }
}

bool Omb_Evexp_okay_szofarg(type_t t0) {
  type_t t = Omb_Absyn_compress(t0);
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *app = static_cast<Omb_Absyn_AppType *>(t);
      tycon_t c = app->con;
      if (c->tag == Omb_Absyn_VoidCon::tag_value) return false;
      // A range test over the tags, so it rests on the order in which the constructors are
      // declared. One added between HeapCon and AqualVarCon would be refused here too.
      if (c->tag >= Omb_Absyn_HeapCon::tag_value && c->tag <= Omb_Absyn_AqualVarCon::tag_value) return false;
      if (c->tag == Omb_Absyn_DatatypeFieldCon::tag_value) return false;
      auto *ac = Omb_Absyn_dyn<Omb_Absyn_AggrCon>(c);
      if (ac == nullptr) return true;
      if (ac->info.tag == Omb_Absyn_UnknownAggr_tag) Omb_Warn_impos2("szof on unchecked StructType");
      // Reads the known form of the aggregate, so this line relies on Omb_Warn_impos2 not
      // returning for an unknown one.
      aggrdecl_t ad = ac->info.KnownAggr->v;
      // An aggregate that is declared but not defined has no fields to measure.
      if (ad->impl == nullptr) return false;
      Omb_Region_scope scratch;
      // Pairs the declaration's type parameters with the arguments of this use, so fields are
      // judged as instantiated: a field whose type is a parameter is refused when the argument is
      // void. The pairs and the substituted types are made in scratch and serve only this check.
      auto inst = Omb_List_rzip(scratch, scratch, ad->tvs, app->args);
      for (list_t<aggrfield_t> f = ad->impl->fields; f; f = f->tl)
        if (!Omb_Evexp_okay_szofarg(Omb_Tcutil_rsubstitute(scratch, inst, f->hd->type))) return false;
      return true;
    }
    case Omb_Absyn_Evar::tag_value: {
      auto *ev = static_cast<Omb_Absyn_Evar *>(t);
      // An unresolved type is accepted only when its kind is already known to be BoxKind; one
      // without a kind is refused.
      return ev->kind != nullptr && ev->kind->v->kind == Omb_Absyn_BoxKind;
    }
    case Omb_Absyn_VarType::tag_value:
      return Omb_Kinds_tvar_kind(static_cast<Omb_Absyn_VarType *>(t)->tv, Omb_Kinds_bk)->kind == Omb_Absyn_BoxKind;
    // The target is not examined. This also ends the recursion for a struct that holds a pointer
    // to its own type.
    case Omb_Absyn_PointerType::tag_value: return true;
    // An array needs an element count; its element type is not checked here.
    case Omb_Absyn_ArrayType::tag_value: return static_cast<Omb_Absyn_ArrayType *>(t)->num_elts != nullptr;
    case Omb_Absyn_AnonAggrType::tag_value:
      for (list_t<aggrfield_t> f = static_cast<Omb_Absyn_AnonAggrType *>(t)->fields; f; f = f->tl)
        if (!Omb_Evexp_okay_szofarg(f->hd->type)) return false;
      return true;
    case Omb_Absyn_TypedefType::tag_value: {
      typedefdecl_t td = static_cast<Omb_Absyn_TypedefType *>(t)->decl;
      if (td == nullptr || td->kind == nullptr) Omb_Warn_impos2("szof typedeftype ", t);
      // Judged by its kind, as a type variable is. The declaration and its kind must both be
      // present, which the test above demands.
      return td->kind->v->kind == Omb_Absyn_BoxKind;
    }
    default:  // Cvar, FnType, ValueofType, TypeDeclType, TypeofType
      return false;
  }
}
