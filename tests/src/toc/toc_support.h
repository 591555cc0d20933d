// Helpers of the translation tests: a fresh translation state per test, C printing, typed trees.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "absynpp.h"
#include "helpers.h"
#include "insert_checks.h"
#include "kinds.h"
#include "toc.h"

namespace toc_test {

// Each test runs between init and finish, printing as C.
class TocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Omb_Absynpp_set_params(&Omb_Absynpp_c_params_r);
    Omb_Toc_init();
  }
  void TearDown() override {
    if (Omb_Toc_toc_state != nullptr) Omb_Toc_finish();
  }
};

// The same with env, an environment inside a function, in a region of the test's own.
class TocEnvTest : public TocTest {
 protected:
  Omb_Region_scope region;
  Omb_Toc_env_t env = nullptr;
  void SetUp() override {
    TocTest::SetUp();
    env = Omb_Toc_clear_toplevel(region, Omb_Toc_empty_env(region));
  }
};

inline std::string C(type_t t) { return S(Omb_Absynpp_typ2string(t)); }
inline std::string C(exp_t e) { return S(Omb_Absynpp_exp2string(e)); }
inline std::string C(list_t<decl_t> ds) { return S(Omb_Absynpp_decllist2string(ds)); }

inline type_t ptr(type_t elt, type_t bounds, bool nullable = true, bool zt = false) {
  return Omb_Absyn_pointer_type(
      elt, noq(), Omb_Absyn_heap_rgn_type, nullable ? Omb_Absyn_true_type : Omb_Absyn_false_type, bounds,
      zt ? Omb_Absyn_true_type : Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type, Omb_Absyn_al_qual_type);
}
inline type_t thin(type_t elt, bool nullable = true, bool zt = false) {
  return ptr(elt, Omb_Absyn_bounds_one(), nullable, zt);
}
inline type_t fat(type_t elt, bool zt = false) { return ptr(elt, Omb_Absyn_fat_bound_type, true, zt); }

// A variable use of type t.
inline exp_t var(const char *name, type_t t) {
  exp_t e = Omb_Absyn_var_exp(local(name), 0);
  e->topt = t;
  return e;
}
inline exp_t typed(exp_t e, type_t t) {
  e->topt = t;
  return e;
}
inline exp_t sconst(int i) { return typed(Omb_Absyn_signed_int_exp(i, 0), Omb_Absyn_sint_type); }
inline exp_t uconst(unsigned i) { return typed(Omb_Absyn_uint_exp(i, 0), Omb_Absyn_uint_type); }

inline tvar_t tvar(const char *name, kind_t k) {
  return Omb_new<Omb_Absyn_Tvar>(V(name), -1, Omb_Kinds_kind_to_bound(k), nullptr);
}

inline aggrfield_t field(const char *name, type_t t) {
  return Omb_new<Omb_Absyn_Aggrfield>(V(name), noq(), t, nullptr, nullptr, nullptr);
}

// A struct or union declaration with the fields given, and its type.
inline aggrdecl_t aggr(aggr_kind_t k, const char *name, list_t<aggrfield_t> fs, list_t<tvar_t> tvs = nullptr,
                       bool tagged = false) {
  auto *impl = Omb_new<Omb_Absyn_AggrdeclImpl>(nullptr, nullptr, fs, tagged, nullptr);
  return Omb_new<Omb_Absyn_Aggrdecl>(k, Omb_Absyn_Public, local(name), tvs, impl, nullptr, false);
}
inline type_t aggr_type(aggrdecl_t ad, list_t<type_t> args = nullptr) {
  return Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), args);
}

}  // namespace toc_test
