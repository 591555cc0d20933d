// Tests of the order of constant expressions: constants by value, the rest by structure, and unsigned size questions.
#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "evexp.h"
#include "helpers.h"
#include "kinds.h"
#include "list.h"
#include "warn.h"

namespace {

exp_t sn(int i) { return Omb_Absyn_int_exp(Omb_Absyn_Signed, i, 0); }
exp_t un(unsigned i) { return Omb_Absyn_uint_exp(i, 0); }
exp_t fl(const char *s, int kind) { return Omb_Absyn_float_exp(Omb_cstring(s), kind, 0); }
exp_t str(const char *s) { return Omb_Absyn_string_exp(Omb_cstring(s), 0); }
exp_t bin(primop_t p, exp_t a, exp_t b) { return Omb_Absyn_prim2_exp(p, a, b, 0); }
vardecl_t vd(const char *n) { return Omb_Absyn_new_vardecl(0, local(n), Omb_Absyn_sint_type, nullptr, nullptr); }
exp_t use(vardecl_t d) { return Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(d), 0); }
tvar_t tvar(const char *n, kind_t k, int id) {
  return Omb_new<Omb_Absyn_Tvar>(V(n), id, Omb_Kinds_kind_to_bound(k), nullptr);
}

int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

TEST(EvexpCmp, Constants) {
  struct Case {
    exp_t a, b;
    int want;  // the sign of the order
  };
  const Case cases[] = {
      {Omb_Absyn_char_exp('a', 0), sn(97), 0},  // the variant does not matter
      {Omb_Absyn_null_exp(0), sn(-5), -1},      // null first
      {sn(-5), Omb_Absyn_null_exp(0), 1},
      {Omb_Absyn_null_exp(0), Omb_Absyn_null_exp(0), 0},
      {str("zzz"), fl("0.5", 1), -1},     // strings before floating constants
      {fl("9.5", 1), sn(0), -1},          // floating before integral
      {fl("1.0", 1), fl("1.00", 1), -1},  // same kind: the texts
      {fl("2.0", 0), fl("1.0", 1), -1},   // different kinds: the kind decides
      {str("abc"), str("abd"), -1},
      {un(0xffffffffu), sn(0), -1},  // both sign-extended: -1 < 0
      {un(0xffffffffu), sn(-1), 0},
      {Omb_Absyn_const_exp(Omb_Absyn_LongLong_c(Omb_Absyn_Signed, 1LL << 40), 0), sn(7), 1},
  };
  int n = 0;
  for (auto &c : cases) EXPECT_EQ(sign(Omb_Evexp_exp_cmp(c.a, c.b)), c.want) << "case " << n++;
}

TEST(EvexpCmp, UnsignedSizes) {
  EXPECT_LT(Omb_Evexp_uint_exp_cmp(un(0), un(2147483649u)), 0);
  EXPECT_TRUE(Omb_Evexp_lte_const_exp(sn(0), un(0xffffffffu)));
  EXPECT_FALSE(Omb_Evexp_lte_const_exp(un(5), un(4)));
  EXPECT_TRUE(Omb_Evexp_same_uint_const_exp(bin(Omb_Absyn_Plus, un(2), un(2)), un(4)));

  // Two identical unknown sizes are at most each other; two different ones are not.
  vardecl_t n = vd("n"), m = vd("m");
  EXPECT_TRUE(Omb_Evexp_lte_const_exp(use(n), use(n)));
  EXPECT_FALSE(Omb_Evexp_lte_const_exp(use(n), use(m)));

  // A cast to unsigned int around valueof is stripped.
  type_t t = Omb_Absyn_var_type(tvar("T", Omb_Kinds_ik, 300));
  exp_t casted =
      Omb_Absyn_cast_exp(Omb_Absyn_uint_type, Omb_Absyn_valueof_exp(t, 0), false, Omb_Absyn_Coerce_unknown, 0);
  EXPECT_TRUE(Omb_Evexp_same_uint_const_exp(casted, Omb_Absyn_valueof_exp(t, 0)));
  EXPECT_EQ(Omb_Evexp_strip_cast(casted)->r->tag, Omb_Absyn_Valueof_e::tag_value);
  exp_t other = Omb_Absyn_cast_exp(Omb_Absyn_sint_type, use(n), false, Omb_Absyn_Coerce_unknown, 0);
  EXPECT_EQ(Omb_Evexp_strip_cast(other), other);
}

// Two constants compared as unsigned sizes: each pair also with its first
// member reached through a conditional, which only evaluation makes a constant.
TEST(EvexpCmp, UnsignedSizesOfConstants) {
  auto cst = [](cnst_t c) { return Omb_Absyn_const_exp(c, 0); };
  auto through = [](exp_t e) { return Omb_Absyn_conditional_exp(sn(1), e, sn(0), 0); };
  struct Case {
    exp_t a, b;
    int want;
  };
  const Case cases[] = {
      {un(3), un(4), -1},
      {Omb_Absyn_char_exp('a', 0), sn(97), 0},
      {cst(Omb_Absyn_Short_c(Omb_Absyn_Signed, -1)), un(0xffffffffu), 0},
      {sn(-1), sn(0), 1},  // as unsigned
      {cst(Omb_Absyn_LongLong_c(Omb_Absyn_Signed, -1)), un(0xffffffffu), 0},
      {cst(Omb_Absyn_LongLong_c(Omb_Absyn_Signed, 1LL << 40)), sn(0), 0},  // no unsigned value: 0
      {Omb_Absyn_null_exp(0), sn(0), 0},
      {sn(2), Omb_Absyn_null_exp(0), 1},
      {str("abc"), sn(0), 0},
  };
  int n = 0;
  for (auto &c : cases) {
    EXPECT_EQ(sign(Omb_Evexp_uint_exp_cmp(c.a, c.b)), c.want) << "case " << n;
    EXPECT_EQ(sign(Omb_Evexp_uint_exp_cmp(through(c.a), c.b)), c.want) << "case " << n << " through";
    ++n;
  }
}

TEST(EvexpCmp, Structure) {
  vardecl_t n = vd("n"), n2 = vd("n");
  EXPECT_EQ(Omb_Evexp_exp_cmp(bin(Omb_Absyn_Plus, use(n), sn(1)), bin(Omb_Absyn_Plus, use(n), sn(1))), 0);
  EXPECT_NE(Omb_Evexp_exp_cmp(bin(Omb_Absyn_Plus, use(n), sn(1)), bin(Omb_Absyn_Plus, use(n2), sn(1))), 0)
      << "two declarations of one name differ";
  EXPECT_LT(Omb_Evexp_exp_cmp(bin(Omb_Absyn_Plus, use(n), sn(1)), bin(Omb_Absyn_Times, use(n), sn(1))), 0)
      << "Plus before Times";
  // Different variants order by their numbers: a constant before a variable.
  EXPECT_LT(Omb_Evexp_exp_cmp(sn(1), use(n)), 0);

  // Unresolved names compare by name; a declaration sorts after none.
  exp_t u1 = Omb_Absyn_unknownid_exp(local("a"), 0), u2 = Omb_Absyn_unknownid_exp(local("b"), 0);
  EXPECT_LT(Omb_Evexp_exp_cmp(u1, u2), 0);
  EXPECT_EQ(Omb_Evexp_exp_cmp(u1, Omb_Absyn_unknownid_exp(local("a"), 0)), 0);
  EXPECT_LT(Omb_Evexp_exp_cmp(u1, use(n)), 0);

  // Types inside expressions unify first.
  type_t ev = Omb_Absyn_new_evar(Omb_Kinds_mko, Omb_new<Omb_Core_Opt<list_t<tvar_t>>>(nullptr));
  EXPECT_EQ(Omb_Evexp_exp_cmp(Omb_Absyn_sizeoftype_exp(ev, 0), Omb_Absyn_sizeoftype_exp(Omb_Absyn_char_type, 0)), 0);
  EXPECT_EQ(Omb_Absyn_compress(ev), Omb_Absyn_char_type);

  exp_t en = Omb_Absyn_new_exp(
      Omb_Absyn_mk<Omb_Absyn_Enum_e>(static_cast<enumdecl_t>(nullptr), static_cast<enumfield_t>(nullptr)), 0);
  exp_t en2 = Omb_Absyn_new_exp(en->r, 0);
  EXPECT_EQ(Omb_Evexp_exp_cmp(en, en), 0);
  EXPECT_NE(Omb_Evexp_exp_cmp(en, en2), 0) << "enumerators compare by node";

  designator_t idx = Omb_Absyn_mk<Omb_Absyn_ArrayElement>(sn(0));
  designator_t name = Omb_Absyn_mk<Omb_Absyn_FieldName>(V("f"));
  EXPECT_LT(Omb_Evexp_designator_cmp(idx, name), 0);
  EXPECT_GT(Omb_Evexp_designator_cmp(name, idx), 0);

  exp_t a1 = Omb_Absyn_assign_exp(use(n), sn(1), 0);
  EXPECT_THROW(Omb_Evexp_exp_cmp(a1, Omb_Absyn_assign_exp(use(n), sn(2), 0)), Omb_Core_Impossible);
}

TEST(EvexpCmp, SizeofOfAnUncheckedExpressionIsReportedAndCountsAsEqual) {
  // Error locations are rendered by reading the current source file.
  std::string src = temp_dir() + "/src.omb";
  write_file(src, "int x;\n");
  ChildResult r = run_in_child([&] {
    Omb_Warn_reset(Omb_cstring(src.c_str()));
    vardecl_t n = vd("n"), m = vd("m");
    int c = Omb_Evexp_exp_cmp(Omb_Absyn_sizeofexp_exp(use(n), 0), Omb_Absyn_sizeofexp_exp(use(m), 0));
    return c == 0 && Omb_Warn_num_errors == 1 ? 0 : 3;
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("cannot handle sizeof(exp) here -- use sizeof(type)"), std::string::npos) << r.err;
}

}  // namespace
