// Tests of constant-expression evaluation: values, folding in place, diagnostics and the sizeof test.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "child.h"
#include "evexp.h"
#include "helpers.h"
#include "kinds.h"
#include "list.h"
#include "warn.h"

namespace {

// An inference variable with an empty scope, as unification expects.

exp_t var(const char *s) { return Omb_Absyn_var_exp(local(s), 0); }
exp_t sn(int i) { return Omb_Absyn_int_exp(Omb_Absyn_Signed, i, 0); }
// The value is stored as an int beside the Unsigned mark, so un(0xffffffffu) carries -1. For the
// same reason the tables write expected unsigned results above INT_MAX as negative ints.
exp_t un(unsigned i) { return Omb_Absyn_int_exp(Omb_Absyn_Unsigned, static_cast<int>(i), 0); }
exp_t ll(long long v) { return Omb_Absyn_const_exp(Omb_Absyn_LongLong_c(Omb_Absyn_Signed, v), 0); }
exp_t bin(primop_t p, exp_t a, exp_t b) { return Omb_Absyn_prim2_exp(p, a, b, 0); }
exp_t un1(primop_t p, exp_t a) { return Omb_Absyn_prim1_exp(p, a, 0); }
exp_t cast(type_t t, exp_t e) { return Omb_Absyn_cast_exp(t, e, true, Omb_Absyn_Coerce_unknown, 0); }

bool is_const(exp_t e) { return Omb_Absyn_is<Omb_Absyn_Const_e>(e->r); }
// Call this after is_const holds, because the node is read here as a Const_e with no test of its
// own.
cnst_t cnst_of(exp_t e) { return Omb_Absyn_as<Omb_Absyn_Const_e>(e->r)->c; }

// Known, an Int_c of the given sign and value.
::testing::AssertionResult is_int(const const_eval_t &r, sign_t s, int v) {
  // The checks run from the outside in: the constant means something when the result is known, and
  // its int member is the one to read when the tag is Int_c. Each failure names the step that
  // stopped the comparison.
  if (!r.known) return ::testing::AssertionFailure() << "not known";
  if (r.cnst.tag != Omb_Absyn_Int_c_tag) return ::testing::AssertionFailure() << "constant tag " << r.cnst.tag;
  // The sign mark is compared apart from the value, since the same 32 bits stand for two numbers:
  // Unsigned with -1 is 4294967295, Signed with -1 is minus one.
  if (r.cnst.sign != s || r.cnst.i != v)
    return ::testing::AssertionFailure() << "sign " << r.cnst.sign << " value " << r.cnst.i;
  return ::testing::AssertionSuccess();
}

// Each case checks two effects of one call: the returned constant, and the rewriting of the
// expression node itself into a constant. The second is what later passes over the same tree would
// see.
TEST(Evexp, TwoOperandArithmetic) {
  struct Case {
    // Evaluation rewrites this node in place, so a node must not be shared between cases: the
    // second use would find a constant instead of the operation.
    exp_t e;
    sign_t s;
    // The expected 32 bits read as an int, whatever the sign mark says.
    int v;
  };
  // Some values worth tracing: 2 - 3U is 0xffffffff, written -1 and marked unsigned. INT_MAX * 2
  // wraps to -2. 1 << 33 gives 2, as a shift by 33 - 32 = 1 does. 4294967295 % 10 is 5. Division
  // rounds toward zero, so -7 / 2 is -3 with remainder -1. The char 0xd3 promotes to 211 when
  // unsigned and to 211 - 256 = -45 when signed, and the unsigned short -22441 reads as 65536 -
  // 22441 = 43095, hence greater than 0.
  const Case cases[] = {
      {bin(Omb_Absyn_Plus, sn(2), sn(3)), Omb_Absyn_Signed, 5},
      {bin(Omb_Absyn_Minus, sn(2), un(3)), Omb_Absyn_Unsigned, -1},
      {bin(Omb_Absyn_Times, sn(INT_MAX), sn(2)), Omb_Absyn_Signed, -2},  // wraps
      {bin(Omb_Absyn_Div, sn(-7), sn(2)), Omb_Absyn_Signed, -3},
      {bin(Omb_Absyn_Mod, sn(-7), sn(2)), Omb_Absyn_Signed, -1},
      {bin(Omb_Absyn_UDiv, un(7), un(2)), Omb_Absyn_Unsigned, 3},
      {bin(Omb_Absyn_UMod, un(0xffffffffu), sn(10)), Omb_Absyn_Unsigned, 5},
      {bin(Omb_Absyn_Bitlshift, sn(1), sn(33)), Omb_Absyn_Signed, 2},
      {bin(Omb_Absyn_Bitlrshift, sn(-8), sn(1)), Omb_Absyn_Signed, -4},
      {bin(Omb_Absyn_Bitlrshift, un(8), sn(1)), Omb_Absyn_Unsigned, 4},
      // A literal without suffix is an int: its right shift is arithmetic.
      {bin(Omb_Absyn_Bitlrshift, Omb_Absyn_int_exp(Omb_Absyn_None, -8, 0), sn(28)), Omb_Absyn_Signed, -1},
      // A shift has its left operand's type, whatever the count's.
      {bin(Omb_Absyn_Bitlshift, un(1), sn(31)), Omb_Absyn_Unsigned, INT_MIN},
      {bin(Omb_Absyn_Bitlshift, sn(1), un(31)), Omb_Absyn_Signed, INT_MIN},
      {bin(Omb_Absyn_Bitlrshift, un(0x80000000u), sn(4)), Omb_Absyn_Unsigned, 0x08000000},
      {bin(Omb_Absyn_Bitlrshift, sn(INT_MIN), un(4)), Omb_Absyn_Signed, -0x08000000},
      // The bitwise operators take the usual conversions, as + does.
      {bin(Omb_Absyn_Bitand, un(3), sn(1)), Omb_Absyn_Unsigned, 1},
      {bin(Omb_Absyn_Bitand, sn(-1), sn(-1)), Omb_Absyn_Signed, -1},
      {bin(Omb_Absyn_Bitor, sn(4), sn(1)), Omb_Absyn_Signed, 5},
      {bin(Omb_Absyn_Bitor, un(0x80000000u), un(1)), Omb_Absyn_Unsigned, INT_MIN + 1},
      {bin(Omb_Absyn_Bitxor, sn(6), sn(3)), Omb_Absyn_Signed, 5},
      {bin(Omb_Absyn_Eq, sn(3), un(3)), Omb_Absyn_Signed, 1},
      {bin(Omb_Absyn_Neq, sn(3), sn(3)), Omb_Absyn_Signed, 0},
      {bin(Omb_Absyn_Lt, sn(-1), sn(0)), Omb_Absyn_Signed, 1},
      {bin(Omb_Absyn_ULt, un(0xffffffffu), un(0)), Omb_Absyn_Signed, 0},
      {bin(Omb_Absyn_Plus, Omb_Absyn_char_exp('a', 0), sn(1)), Omb_Absyn_Signed, 98},
      // An unsigned char or short is promoted to a signed int holding its value.
      {bin(Omb_Absyn_Plus, Omb_Absyn_const_exp(Omb_Absyn_Char_c(Omb_Absyn_Unsigned, '\xd3'), 0), sn(0)),
       Omb_Absyn_Signed, 211},
      {bin(Omb_Absyn_Gt, Omb_Absyn_const_exp(Omb_Absyn_Short_c(Omb_Absyn_Unsigned, -22441), 0), sn(0)),
       Omb_Absyn_Signed, 1},
      {bin(Omb_Absyn_Plus, Omb_Absyn_const_exp(Omb_Absyn_Char_c(Omb_Absyn_Signed, '\xd3'), 0), sn(0)), Omb_Absyn_Signed,
       -45},
      {bin(Omb_Absyn_Div, sn(INT_MIN), sn(-1)), Omb_Absyn_Signed, INT_MIN},  // completes
      {bin(Omb_Absyn_Mod, sn(INT_MIN), sn(-1)), Omb_Absyn_Signed, 0},
  };
  for (auto &c : cases) {
    const_eval_t r = Omb_Evexp_eval_const_exp(c.e);
    EXPECT_TRUE(is_int(r, c.s, c.v)) << c.v;
    // This must come after the evaluation above. The table is const, but that covers the pointer
    // in the case and not the node it points to, which is what changes.
    EXPECT_TRUE(is_const(c.e)) << "the node is folded: " << c.v;
  }
}

TEST(Evexp, OneOperand) {
  // The result has the promoted operand's type: -5U and ~0U stay unsigned,
  // ~0 is the int -1, and a char is negated as an int.
  struct Case {
    exp_t e;
    sign_t s;
    int v;
  };
  // Two cases pin down widths. 1LL << 40 has 32 zero low bits, so a Not that looked at an int's
  // worth of the value would answer 1 instead of 0. The plain char 0x80 reads as -128 and its
  // negation as an int is 128, which a char could not hold; read as unsigned it would have given
  // -128.
  const Case cases[] = {
      {un1(Omb_Absyn_Minus, un(5)), Omb_Absyn_Unsigned, -5},
      {un1(Omb_Absyn_Minus, sn(5)), Omb_Absyn_Signed, -5},
      {un1(Omb_Absyn_Bitnot, sn(0)), Omb_Absyn_Signed, -1},
      {un1(Omb_Absyn_Bitnot, un(0)), Omb_Absyn_Unsigned, -1},
      {un1(Omb_Absyn_Not, sn(7)), Omb_Absyn_Signed, 0},
      {un1(Omb_Absyn_Not, ll(1LL << 40)), Omb_Absyn_Signed, 0},
      {un1(Omb_Absyn_Not, Omb_Absyn_null_exp(0)), Omb_Absyn_Signed, 1},
      {un1(Omb_Absyn_Minus, Omb_Absyn_char_exp(3, 0)), Omb_Absyn_Signed, -3},
      {un1(Omb_Absyn_Minus, Omb_Absyn_char_exp('\x80', 0)), Omb_Absyn_Signed, 128},
      {un1(Omb_Absyn_Plus, Omb_Absyn_const_exp(Omb_Absyn_Char_c(Omb_Absyn_Unsigned, '\xff'), 0)), Omb_Absyn_Signed,
       255},
  };
  for (auto &c : cases) EXPECT_TRUE(is_int(Omb_Evexp_eval_const_exp(c.e), c.s, c.v)) << c.v;
  // A single long long operand is computed at its full width, unlike the two-operand case, which
  // LongLongOperandsAreUnknown expects to stay unknown.
  const_eval_t w = Omb_Evexp_eval_const_exp(un1(Omb_Absyn_Minus, ll(1LL << 40)));
  // The constant is read next, so an unknown result has to end the test here.
  ASSERT_TRUE(w.known);
  EXPECT_EQ(w.cnst.tag, Omb_Absyn_LongLong_c_tag) << "a long long stays one";
  EXPECT_EQ(w.cnst.ll, -(1LL << 40));
  exp_t f = Omb_Absyn_float_exp(Omb_lit("1.5"), 1, 0);
  // Plus on a floating constant is known while Minus on the same constant is not: the evaluator
  // does no floating arithmetic for the negation and leaves it in the tree.
  EXPECT_TRUE(Omb_Evexp_eval_const_exp(un1(Omb_Absyn_Plus, f)).known);
  EXPECT_FALSE(Omb_Evexp_eval_const_exp(un1(Omb_Absyn_Minus, f)).known);
  EXPECT_FALSE(Omb_Evexp_eval_const_exp(un1(Omb_Absyn_Minus, var("x"))).known);
}

// The unsigned view answers with a plain unsigned number instead of a constant, so it has to say
// for each kind of constant whether such a number exists.
TEST(Evexp, UnsignedView) {
  struct Case {
    exp_t e;
    unsigned v;
    bool known;
  };
  // A long long is known when its value survives the cut to 32 bits: 7 does, and -2 does as
  // 4294967296 - 2 = 4294967294. 1LL << 32 does not, for its low half is 0 and the set bit would
  // be lost. Null counts as 0, while sizeof stays unknown because its value is left to the C
  // compiler.
  const Case cases[] = {
      {sn(-1), 4294967295u, true},
      {ll(1LL << 32), 0, false},
      {ll(-2), 4294967294u, true},
      {ll(7), 7, true},
      {Omb_Absyn_null_exp(0), 0, true},
      {Omb_Absyn_float_exp(Omb_lit("1.5"), 1, 0), 0, false},
      {Omb_Absyn_string_exp(Omb_lit("s"), 0), 0, false},
      {var("x"), 0, false},
      {Omb_Absyn_sizeoftype_exp(Omb_Absyn_sint_type, 0), 0, false},
      {Omb_Absyn_pragma_exp(Omb_lit("p"), 0), 0, true},
  };
  for (auto &c : cases) {
    uint_eval_t r = Omb_Evexp_eval_const_uint_exp(c.e);
    EXPECT_EQ(r.known, c.known) << c.v;
    // The value is compared for unknown results too, so those have to carry 0 and not a leftover
    // number.
    EXPECT_EQ(r.value, c.v);
  }
  bool_eval_t b = Omb_Evexp_eval_const_bool_exp(Omb_Absyn_float_exp(Omb_lit("1.5"), 1, 0));
  EXPECT_FALSE(b.known) << "a floating constant is not a known condition";
  // The condition is tested on all 64 bits. The low 32 bits of 1LL << 40 are zero, so going
  // through the unsigned view would lose the answer.
  EXPECT_TRUE(Omb_Evexp_eval_const_bool_exp(ll(1LL << 40)).value);
}

TEST(Evexp, LongLongOperandsAreUnknown) {
  // One long long operand is enough to make the sum unknown, even though 1 + 1 would fit an int.
  // The node must then stay an operation, so that C computes it with its own types.
  exp_t e = bin(Omb_Absyn_Plus, ll(1), sn(1));
  EXPECT_FALSE(Omb_Evexp_eval_const_exp(e).known);
  EXPECT_FALSE(is_const(e));
}

TEST(Evexp, ConditionsAndShortCircuits) {
  // The result of a logical operator is 0 or 1, not the operand that decided it: 1 && 5 is 1.
  EXPECT_TRUE(is_int(Omb_Evexp_eval_const_exp(Omb_Absyn_and_exp(sn(1), sn(5), 0)), Omb_Absyn_Signed, 1));
  // The operand has its own variable so that it can be inspected afterwards. A left side of 0
  // settles the result, and the sum must still be an unfolded operation.
  exp_t skipped = bin(Omb_Absyn_Plus, sn(2), sn(3));
  EXPECT_TRUE(is_int(Omb_Evexp_eval_const_exp(Omb_Absyn_and_exp(sn(0), skipped, 0)), Omb_Absyn_Signed, 0));
  EXPECT_FALSE(is_const(skipped)) << "the right operand is not evaluated";
  // With an unknown left side nothing is skipped: the right side becomes the constant 5, but the
  // whole stays unknown although 5 is nonzero.
  exp_t right = bin(Omb_Absyn_Plus, sn(2), sn(3));
  exp_t o = Omb_Absyn_or_exp(var("x"), right, 0);
  EXPECT_FALSE(Omb_Evexp_eval_const_exp(o).known);
  EXPECT_TRUE(is_const(right)) << "still folded";
  EXPECT_TRUE(is_int(Omb_Evexp_eval_const_exp(Omb_Absyn_or_exp(sn(0), sn(0), 0)), Omb_Absyn_Signed, 0));

  // The same rule for a conditional: an unknown condition selects no branch, so both are folded to
  // 4 and 8 where they stand and the conditional node itself remains.
  exp_t t = bin(Omb_Absyn_Plus, sn(2), sn(2)), f = bin(Omb_Absyn_Plus, sn(4), sn(4));
  exp_t c = Omb_Absyn_conditional_exp(var("c"), t, f, 0);
  EXPECT_FALSE(Omb_Evexp_eval_const_exp(c).known);
  EXPECT_TRUE(is_const(t) && is_const(f)) << "both branches folded";
  EXPECT_FALSE(is_const(c));
  // Fresh branches are needed because the call above already folded t and f, which would make the
  // check on the untaken branch meaningless.
  exp_t t2 = bin(Omb_Absyn_Plus, sn(2), sn(2)), f2 = bin(Omb_Absyn_Plus, sn(4), sn(4));
  exp_t c2 = Omb_Absyn_conditional_exp(sn(1), t2, f2, 0);
  EXPECT_TRUE(is_int(Omb_Evexp_eval_const_exp(c2), Omb_Absyn_Signed, 4));
  EXPECT_FALSE(is_const(f2)) << "the other branch is not evaluated";
  EXPECT_TRUE(is_const(c2));
}

TEST(Evexp, Casts) {
  exp_t c1 = cast(Omb_Absyn_uint_type, sn(5));
  EXPECT_TRUE(is_int(Omb_Evexp_eval_const_exp(c1), Omb_Absyn_Unsigned, 5));
  EXPECT_TRUE(is_const(c1));
  EXPECT_TRUE(
      is_int(Omb_Evexp_eval_const_exp(cast(Omb_Absyn_uint_type, Omb_Absyn_char_exp('a', 0))), Omb_Absyn_Unsigned, 97));
  // A cast to the type the constant already has must not widen it: the tag stays Char_c, although
  // arithmetic would promote it to an int.
  const_eval_t same = Omb_Evexp_eval_const_exp(cast(Omb_Absyn_char_type, Omb_Absyn_char_exp('a', 0)));
  ASSERT_TRUE(same.known);
  EXPECT_EQ(same.cnst.tag, Omb_Absyn_Char_c_tag) << "own sign: the constant is kept";
  // A cast converts as C does: cut to the target's width, read with its sign.
  struct Case {
    type_t t;
    exp_t e;
    int tag;
    sign_t s;
    // The value after promotion, not the stored bits: an unsigned short holding -1 is listed as
    // 65535.
    long long v;
  };
  // 300 cut to eight bits is 300 - 256 = 44. 0x100000005 cut to 32 bits is 5. Widening follows the
  // source's sign: the signed int -1 stays -1 as a long long, while 0xffffffffu becomes 4294967295
  // and not -1. The unsigned long long made from -2 is listed as -2 because the field holding it
  // is signed.
  const Case cases[] = {
      {Omb_Absyn_char_type, sn(300), Omb_Absyn_Char_c_tag, Omb_Absyn_None, 44},
      {Omb_Absyn_uchar_type, sn(211), Omb_Absyn_Char_c_tag, Omb_Absyn_Unsigned, 211},
      {Omb_Absyn_uchar_type, Omb_Absyn_char_exp('\xff', 0), Omb_Absyn_Char_c_tag, Omb_Absyn_Unsigned, 255},
      {Omb_Absyn_ushort_type, sn(-1), Omb_Absyn_Short_c_tag, Omb_Absyn_Unsigned, 65535},
      {Omb_Absyn_sint_type, ll(0x100000005LL), Omb_Absyn_Int_c_tag, Omb_Absyn_Signed, 5},
      {Omb_Absyn_slonglong_type, sn(-1), Omb_Absyn_LongLong_c_tag, Omb_Absyn_Signed, -1},
      {Omb_Absyn_slonglong_type, un(0xffffffffu), Omb_Absyn_LongLong_c_tag, Omb_Absyn_Signed, 0xffffffffLL},
      {Omb_Absyn_ulonglong_type, sn(-2), Omb_Absyn_LongLong_c_tag, Omb_Absyn_Unsigned, -2},
  };
  for (auto &c : cases) {
    exp_t e = cast(c.t, c.e);
    const_eval_t r = Omb_Evexp_eval_const_exp(e);
    ASSERT_TRUE(r.known) << c.v;
    EXPECT_EQ(r.cnst.tag, c.tag) << c.v;
    EXPECT_EQ(r.cnst.sign, c.s) << c.v;
    // Promotion turns the char and short results into ints, so two members, i and ll, are enough
    // to read each case. The tag decides which of them holds the value.
    cnst_t p = Omb_Evexp_promote_const(r.cnst);
    EXPECT_EQ(p.tag == Omb_Absyn_LongLong_c_tag ? p.ll : p.i, c.v) << "the value C reads";
    EXPECT_TRUE(is_const(e)) << c.v;
  }
  // Cast to long long, a constant stays long long: a shift of it is C's to do.
  exp_t wide = bin(Omb_Absyn_Bitlshift, cast(Omb_Absyn_slonglong_type, sn(1)), sn(40));
  EXPECT_FALSE(Omb_Evexp_eval_const_exp(wide).known);
  EXPECT_FALSE(Omb_Evexp_eval_const_exp(cast(Omb_Absyn_float_type, sn(1))).known);
  exp_t unk = cast(Omb_Absyn_uint_type, var("x"));
  EXPECT_FALSE(Omb_Evexp_eval_const_exp(unk).known);
  // A cast whose operand is unknown must survive as a cast, or the conversion would be lost from
  // the generated expression.
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_Cast_e>(unk->r));
  EXPECT_FALSE(
      Omb_Evexp_eval_const_exp(cast(Omb_Absyn_tag_type(Omb_Absyn_new_evar(Omb_Kinds_iko, nullptr)), sn(-1))).known)
      << "a negative tag is not known";
  // A cast to tag_t<i> binds i to the value.
  type_t i = evar(Omb_Kinds_iko);
  exp_t tc = cast(Omb_Absyn_tag_type(i), sn(6));
  // The operand was a signed 6; the answer is unsigned, as a tag value cannot be negative.
  EXPECT_TRUE(is_int(Omb_Evexp_eval_const_exp(tc), Omb_Absyn_Unsigned, 6));
  // Compressing follows the inference variable to what the cast bound it to. The binding is a side
  // effect of evaluation, so this has to come after the call above.
  auto *vt = Omb_Absyn_dyn<Omb_Absyn_ValueofType>(Omb_Absyn_compress(i));
  ASSERT_NE(vt, nullptr);
  EXPECT_EQ(Omb_Evexp_eval_const_uint_exp(vt->e).value, 6u);
}

TEST(Evexp, ValueofEnumsAndCompress) {
  exp_t inner = bin(Omb_Absyn_Plus, sn(2), sn(3));
  exp_t vo = Omb_Absyn_valueof_exp(Omb_Absyn_valueof_type(inner), 0);
  EXPECT_TRUE(is_int(Omb_Evexp_eval_const_exp(vo), Omb_Absyn_Signed, 5));
  // Compressing the valueof_t type already folds the inner expression, whose
  // form the valueof expression then takes.
  EXPECT_TRUE(is_const(inner));
  // The check is for the same form object, not an equal one: both expressions point to one
  // constant after evaluation.
  EXPECT_EQ(vo->r, inner->r);
  // A valueof over a type that is not itself a valueof_t names no number, so there is nothing to
  // evaluate.
  EXPECT_FALSE(Omb_Evexp_eval_const_exp(Omb_Absyn_valueof_exp(Omb_Absyn_sint_type, 0)).known);

  // The enumerator's value is itself an expression, 2 * 4, and the enumerator takes the folded 8.
  enumfield_t ef = Omb_new<Omb_Absyn_Enumfield>(local("A"), bin(Omb_Absyn_Times, sn(2), sn(4)), 0);
  exp_t en = Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Enum_e>(nullptr, ef), 0);
  EXPECT_TRUE(is_int(Omb_Evexp_eval_const_exp(en), Omb_Absyn_Signed, 8));
  EXPECT_TRUE(is_const(en));
  // An enumerator without a value expression yet has to come back unknown rather than as 0.
  enumfield_t open = Omb_new<Omb_Absyn_Enumfield>(local("B"), nullptr, 0);
  EXPECT_FALSE(Omb_Evexp_eval_const_exp(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Enum_e>(nullptr, open), 0)).known);

  // Compressing valueof_t(e) folds e.
  exp_t e = bin(Omb_Absyn_Minus, sn(9), sn(1));
  type_t t = Omb_Absyn_valueof_type(e);
  // Compress returns the very same type node; the change is inside it, in the expression that e
  // still points to.
  EXPECT_EQ(Omb_Absyn_compress(t), t);
  EXPECT_TRUE(is_const(e));
  EXPECT_EQ(cnst_of(e).i, 8);
}

TEST(Evexp, DiagnosedConstantsStillEvaluate) {
  // Error locations are rendered by reading the current source file.
  std::string src = temp_dir() + "/src.omb";
  write_file(src, "int x;\n");
  // The diagnostics go to process-wide counters and to the error output, so this runs in a child
  // process: its errors do not reach other tests, and its output can be searched. Each step
  // returns its own exit status, which tells from the parent which one failed.
  ChildResult r = run_in_child([&] {
    Omb_Warn_reset(Omb_cstring(src.c_str()));
    exp_t zero = sn(0);
    // Division by zero is reported and then yields the left operand: 5 / 0 gives 5, and the node
    // is still folded.
    exp_t d = bin(Omb_Absyn_Div, sn(5), zero);
    const_eval_t v = Omb_Evexp_eval_const_exp(d);
    if (!is_int(v, Omb_Absyn_Signed, 5) || !is_const(d)) return 2;
    // A wrong number of operands yields a signed 0 but leaves the node alone, unlike the division
    // above.
    exp_t bad = Omb_Absyn_primop_exp(Omb_Absyn_Not, nullptr, 0);
    if (!is_int(Omb_Evexp_eval_const_exp(bad), Omb_Absyn_Signed, 0) || is_const(bad)) return 3;
    exp_t many = Omb_Absyn_primop_exp(Omb_Absyn_Plus, Omb_List_list(sn(1), sn(2), sn(3)), 0);
    if (!is_int(Omb_Evexp_eval_const_exp(many), Omb_Absyn_Signed, 0) || is_const(many)) return 4;
    // Not is no two-operand operator. The error is reported and the left operand, 6, is the
    // answer.
    exp_t two_not = bin(Omb_Absyn_Not, sn(6), sn(7));
    if (!is_int(Omb_Evexp_eval_const_exp(two_not), Omb_Absyn_Signed, 6)) return 5;
    // The count -1 acts as its low five bits, 31, so 1 << -1 is INT_MIN.
    exp_t neg = bin(Omb_Absyn_Bitlshift, sn(1), sn(-1));
    if (!is_int(Omb_Evexp_eval_const_exp(neg), Omb_Absyn_Signed, INT_MIN)) return 6;
    // Queued warnings have to be written out before the child ends, since the parent searches its
    // output for their text.
    Omb_Warn_flush_warnings();
    return Omb_Warn_num_errors == 4 ? 0 : 7;
  });
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char *m :
       {"division by zero in constant expression", "bad static expression (no args to primop)",
        "bad static expression (too many args to primop)", "bad constant expression", "left shift count is negative"})
    EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
}

TEST(Evexp, TheOperatorDecidesSignednessWhereTheMarksDiffer) {
  // Type checking chose the signed or unsigned operator from the operands'
  // types; a constant whose mark says otherwise is computed as the operator says.
  struct Case {
    exp_t e;
    sign_t s;
    int v;
  };
  // ~8 is -9, so -9 % 4 is -1, -9 / 3 is -3 and -9 < 3 holds. Under the unsigned operators the
  // same kind of bits read differently: -1 is 4294967295, which is not below 0, and -2 is
  // 4294967294, whose half is 0x7fffffff.
  const Case cases[] = {
      {bin(Omb_Absyn_Mod, un1(Omb_Absyn_Bitnot, sn(8)), sn(4)), Omb_Absyn_Signed, -1},
      {bin(Omb_Absyn_Div, un1(Omb_Absyn_Bitnot, sn(8)), sn(3)), Omb_Absyn_Signed, -3},
      {bin(Omb_Absyn_Lt, un1(Omb_Absyn_Bitnot, sn(8)), sn(3)), Omb_Absyn_Signed, 1},
      {bin(Omb_Absyn_Lt, sn(3), un(4)), Omb_Absyn_Signed, 1},
      {bin(Omb_Absyn_ULt, sn(-1), sn(0)), Omb_Absyn_Signed, 0},
      {bin(Omb_Absyn_UDiv, sn(-2), sn(2)), Omb_Absyn_Unsigned, 0x7fffffff},
  };
  for (auto &c : cases) EXPECT_TRUE(is_int(Omb_Evexp_eval_const_exp(c.e), c.s, c.v)) << c.v;
}

// This asks whether the C compiler could compute the expression, which is a wider question than
// whether the evaluator can: sizeof(int) is unknown to the evaluator but fine for C.
TEST(Evexp, CCanEval) {
  EXPECT_TRUE(Omb_Evexp_c_can_eval(bin(Omb_Absyn_Plus, sn(1), Omb_Absyn_sizeoftype_exp(Omb_Absyn_sint_type, 0))));
  EXPECT_FALSE(Omb_Evexp_c_can_eval(bin(Omb_Absyn_Plus, sn(1), var("x"))));
  EXPECT_TRUE(Omb_Evexp_c_can_eval(cast(Omb_Absyn_sint_type, sn(1))));
  EXPECT_TRUE(Omb_Evexp_c_can_eval(Omb_Absyn_conditional_exp(sn(1), sn(2), sn(3), 0)));
  // valueof has no C counterpart, so it is refused whatever its type.
  EXPECT_FALSE(Omb_Evexp_c_can_eval(Omb_Absyn_valueof_exp(Omb_Absyn_sint_type, 0)));
  exp_t a = var("a");
  // The type is set by hand because no type checking runs here. Numelts needs it: the answer rests
  // on the array bound, the constant 4.
  a->topt = Omb_Absyn_array_type(Omb_Absyn_sint_type, Omb_Absyn_empty_tqual(0), sn(4), Omb_Absyn_false_type, 0);
  EXPECT_TRUE(Omb_Evexp_c_can_eval(un1(Omb_Absyn_Numelts, a)));
  exp_t b = var("b");
  EXPECT_FALSE(Omb_Evexp_c_can_eval(un1(Omb_Absyn_Numelts, b))) << "no type yet";
}

TEST(Evexp, SizeofArguments) {
  tqual_t q = Omb_Absyn_empty_tqual(0);
  // This declaration has no body, which makes the struct abstract; its size cannot be known.
  auto *abs =
      Omb_new<Omb_Absyn_Aggrdecl>(Omb_Absyn_StructA, Omb_Absyn_Public, local("s"), nullptr, nullptr, nullptr, false);
  type_t abs_t = Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(abs)), nullptr);
  type_t fn = Omb_Absyn_function_type(nullptr, nullptr, q, Omb_Absyn_sint_type, nullptr, false, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  type_t p = Omb_Absyn_star_type(Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, q,
                                 Omb_Absyn_false_type, Omb_Absyn_false_type);
  auto *dd = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, local("d"), nullptr, nullptr, false);
  type_t dt = Omb_Absyn_datatype_type(Omb_Absyn_KnownDatatype(Omb_new<Omb_Core_Opt<datatypedecl_t>>(dd)), nullptr);
  aggrfield_t fx = Omb_new<Omb_Absyn_Aggrfield>(V("x"), q, Omb_Absyn_sint_type, nullptr, nullptr, nullptr);
  // The counterpart of the abstract struct: the same kind of declaration, but with a body of one
  // int field.
  auto *full = Omb_new<Omb_Absyn_Aggrdecl>(
      Omb_Absyn_StructA, Omb_Absyn_Public, local("t"), nullptr,
      Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, Omb_List_list<aggrfield_t>(fx), false), nullptr, false);
  type_t full_t = Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(full)), nullptr);
  struct Case {
    type_t t;
    bool ok;
  };
  // A type passes when its size can be told: a pointer passes, and so does an array with a bound,
  // while the same array without one does not. For inference variables the kind decides, as no
  // type is known yet.
  const Case cases[] = {
      {Omb_Absyn_void_type, false},
      {fn, false},
      {abs_t, false},
      {Omb_Absyn_heap_rgn_type, false},
      {p, true},
      {Omb_Absyn_array_type(Omb_Absyn_sint_type, q, sn(3), Omb_Absyn_false_type, 0), true},
      {Omb_Absyn_array_type(Omb_Absyn_sint_type, q, nullptr, Omb_Absyn_false_type, 0), false},
      {Omb_Absyn_enum_type(local("e"), nullptr), true},
      {dt, true},
      {full_t, true},
      {Omb_Absyn_new_evar(Omb_Kinds_bko, nullptr), true},
      {Omb_Absyn_new_evar(Omb_Kinds_mko, nullptr), false},
  };
  int i = 0;
  for (auto &c : cases) EXPECT_EQ(Omb_Evexp_okay_szofarg(c.t), c.ok) << "case " << i++;
  // This struct is known by name and has not been tied to a declaration. Asking for its size at
  // this stage is an internal error, hence the exception and not a plain false.
  type_t unchecked = Omb_Absyn_strctq(local("u"));
  EXPECT_THROW(Omb_Evexp_okay_szofarg(unchecked), Omb_Core_Impossible);
}

}  // namespace
