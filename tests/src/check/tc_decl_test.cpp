// Declaration checkers of variables and type declarations: array sizes from initializers, export lists, and the kinds fixed for the type variables of abstract types.
#include <gtest/gtest.h>

#include <functional>

#include "absynpp.h"
#include "check_support.h"
#include "evexp.h"
#include "tc.h"

using namespace check_test;

namespace {

Omb_Absyn_dexp_t elt(unsigned i) {
  return Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(static_cast<list_t<designator_t>>(nullptr),
                                                             Omb_Absyn_uint_exp(i, 0));
}

}  // namespace

TEST(TcDecl, ArraySizeFromBraceAndComprehensionInitializers) {
  // The size is fixed before the initializer is checked, so it shows even
  // where checking the initializer stops at a part not built yet.
  struct Case {
    exp_t init;
    const char *want;
  };
  exp_t bound = Omb_Absyn_uint_exp(7, 0);
  Case cases[] = {
      {Omb_Absyn_unresolvedmem_exp(nullptr, L({elt(1), elt(2), elt(3)}), 0), "3"},
      {Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Array_e>(L({elt(1), elt(2)})), 0), "2"},
      {Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_ComprehensionNoinit_e>(bound, Omb_Absyn_sint_type, false), 0), "7"},
      {Omb_Absyn_uint_exp(4, 0), "1"},  // no count from it: the type check defaults the bound to 1
  };
  for (const Case &c : cases) {
    std::string got = diagnostics([&] {
      vardecl_t vd = Omb_Absyn_new_vardecl(
          0, global("a"), Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), nullptr, Omb_Absyn_false_type, 0), c.init,
          nullptr);
      vd->sc = Omb_Absyn_Public;
      Omb_Warn_print_warnings = 0;  // only the size matters here
      internal([&] { Omb_Tc_tcVardecl(Omb_Tcenv_tc_init(), 0, vd, true, false, nullptr); });
      exp_opt_t n = Omb_Absyn_as<Omb_Absyn_ArrayType>(Omb_Absyn_compress(vd->type))->num_elts;
      std::string r = n == nullptr ? "none" : std::to_string(Omb_Evexp_eval_const_uint_exp(n).value);
      Omb_fprintf(Omb_stderr, Omb_lit("size %s\n"), Omb_String_pa(r.c_str()));
    });
    EXPECT_EQ(got.substr(got.rfind("size ")), std::string("size ") + c.want + "\n") << got;
  }
}

TEST(TcDecl, OnlyExportedNamesAreEnteredAndTheirEntriesMarked) {
  Tenv *te = Omb_Tcenv_enter_extern_c_include(Omb_Tcenv_tc_init());
  auto *entry = Omb_new<Omb_Core_triple<seg_t, qvar_t, bool>>(0, global("x"), false);
  list_t<Omb_Absyn_export_t> exports = L({entry});
  vardecl_t x = Omb_Absyn_new_vardecl(0, global("x"), Omb_Absyn_sint_type, nullptr, nullptr);
  vardecl_t y = Omb_Absyn_new_vardecl(0, global("y"), Omb_Absyn_sint_type, nullptr, nullptr);
  Omb_Tc_tcVardecl(te, 0, x, true, true, &exports);
  Omb_Tc_tcVardecl(te, 0, y, true, true, &exports);
  EXPECT_TRUE(Omb_Tcenv_table_member(te->genv->ordinaries, global("x")));
  EXPECT_FALSE(Omb_Tcenv_table_member(te->genv->ordinaries, global("y"))) << "checked but not entered";
  EXPECT_TRUE(entry->f2) << "the export entry is marked defined";
  // Outside such a block every name is entered.
  Tenv *top = Omb_Tcenv_tc_init();
  Omb_Tc_tcVardecl(top, 0, Omb_Absyn_new_vardecl(0, global("y"), Omb_Absyn_sint_type, nullptr, nullptr), true, false,
                   nullptr);
  EXPECT_TRUE(Omb_Tcenv_table_member(top->genv->ordinaries, global("y")));
}

TEST(TcDecl, KindsOfTheTypeVariablesOfAbstractTypes) {
  // Each bound as the aggregate rule and the datatype rule leave it: the
  // kind letters, or the error they give.
  struct Case {
    tvar_t (*make)();
    const char *aggr, *datatype;
  };
  const Case cases[] = {
      {[] { return tvar("a", nullptr); }, "B", "B"},
      {[] { return less_tvar("a", Omb_Kinds_mk); }, "B", "B"},
      {[] { return less_tvar("a", Omb_Kinds_ak); }, "A", "A"},
      {[] { return less_tvar("a", Omb_Kinds_ek); }, "E", "E"},
      {[] { return less_tvar("a", Omb_Kinds_bk); }, "B", "<=B"},
      {[] { return tvar("a", Omb_Kinds_bk); }, "B", "B"},
      {[] { return tvar("a", Omb_Kinds_mk); }, "error: type T attempts to abstract type variable a of kind M",
       "error: type T attempts to abstract type variable a of kind M"},
      {[] { return tvar("a", Omb_Kinds_aqk); }, "Q", "error: type T attempts to abstract type variable a of kind Q"},
  };
  for (const Case &c : cases) {
    for (bool datatype : {false, true}) {
      std::string got = diagnostics([&] {
        tvar_t v = c.make();
        if (datatype)
          Omb_Tc_rule_out_mem_and_qual(0, global("T"), L({v}));
        else
          Omb_Tc_rule_out_memkind(0, global("T"), L({v}));
        kindbound_t kb = Omb_Kinds_compress_kb(v->kind);
        string_t k =
            Omb_Absyn_is<Omb_Absyn_Less_kb>(kb)
                ? Omb_strconcat(Omb_lit("<="), Omb_Kinds_kind2string(Omb_Absyn_as<Omb_Absyn_Less_kb>(kb)->upper))
                : Omb_Kinds_kind2string(Omb_Kinds_force_kb(kb));
        Omb_fprintf(Omb_stderr, Omb_lit("%s\n"), Omb_String_pa(k));
      });
      std::string want = datatype ? c.datatype : c.aggr;
      if (want.rfind("error: ", 0) == 0)
        EXPECT_EQ(got.substr(0, got.find('\n') + 1), errs({want.substr(7)})) << got;
      else
        EXPECT_EQ(got, want + "\n");
    }
  }
}
