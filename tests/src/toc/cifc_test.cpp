// C-interface merge: which user types may stand for which system types once both are C types.
#include "toc_support.h"

#include "cifc.h"
#include "tcenv.h"

using namespace toc_test;

namespace {

type_t thin(type_t elt) {
  return Omb_Absyn_star_type(elt, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, Omb_Absyn_empty_tqual(0),
                             Omb_Absyn_false_type, Omb_Absyn_false_type);
}
type_t fat(type_t elt) {
  return Omb_Absyn_fatptr_type(elt, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, Omb_Absyn_empty_tqual(0),
                               Omb_Absyn_false_type, Omb_Absyn_false_type);
}
type_t fn(type_t ret, std::initializer_list<type_t> params) {
  list_t<Omb_Absyn_funarg_t> args = nullptr;
  for (type_t p : params)
    args = Omb_List_cons(Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(static_cast<var_opt_t>(nullptr),
                                                                               Omb_Absyn_empty_tqual(0), p),
                         args);
  return Omb_Absyn_function_type(nullptr, Omb_Absyn_empty_effect, Omb_Absyn_empty_tqual(0), ret,
                                 Omb_List_imp_rev(args), false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
}

TEST_F(TocTest, BoxedKindsAreTheWordSizedScalars) {
  struct Case {
    const char *what;
    type_t t;
    bool boxed;
  } cases[] = {
      {"int", Omb_Absyn_sint_type, true},          {"unsigned long", Omb_Absyn_ulong_type, true},
      {"char", Omb_Absyn_char_type, false},        {"short", Omb_Absyn_sshort_type, false},
      {"long long", Omb_Absyn_slonglong_type, false}, {"double", Omb_Absyn_double_type, false},
      {"void", Omb_Absyn_void_type, false},        {"thin pointer", thin(Omb_Absyn_sint_type), true},
      {"fat pointer", fat(Omb_Absyn_sint_type), false},
  };
  for (const Case &c : cases) EXPECT_EQ(Omb_Cifc_is_boxed_kind(c.t), c.boxed) << c.what;
}

TEST_F(TocTest, UserTypesStandForSystemTypesOfOneWordAndTheSameFunctionShape) {
  Tenv *te = Omb_Tcenv_tc_init();
  type_t i = Omb_Absyn_sint_type, l = Omb_Absyn_slong_type, c = Omb_Absyn_char_type;
  struct Case {
    const char *what;
    type_t sys, user;
    bool ok;
  } cases[] = {
      {"int for int", i, i, true},
      {"long for int", i, l, true},
      {"thin pointer for int", i, thin(i), true},
      {"int for char", c, i, false},
      {"fat pointer for thin pointer", thin(c), fat(c), false},
      {"int and long parameters", fn(i, {i, l}), fn(i, {l, i}), true},
      {"char for an int parameter", fn(i, {i}), fn(i, {c}), false},
      {"one parameter fewer", fn(i, {i, i}), fn(i, {i}), false},
      {"one parameter more", fn(i, {i}), fn(i, {i, i}), false},
  };
  for (const Case &k : cases) EXPECT_EQ(Omb_Cifc_c_types_ok(0, te, k.sys, k.user), k.ok) << k.what;
}

TEST_F(TocTest, TypeKindsAreNamedByTag) {
  EXPECT_EQ(S(Omb_Cifc_get_type_kind(Omb_Absyn_sint_type)), "AppType");
  EXPECT_EQ(S(Omb_Cifc_get_type_kind(thin(Omb_Absyn_sint_type))), "Pointertype");
  EXPECT_EQ(S(Omb_Cifc_get_type_kind(fn(Omb_Absyn_sint_type, {}))), "FnType");
}

TEST_F(TocTest, InstantiatedParametersFollowTheirKind) {
  EXPECT_EQ(Omb_Cifc_instantiate_tvar(0, tvar("e", Omb_Kinds_ek)), Omb_Absyn_heap_rgn_type);
  type_t b = Omb_Cifc_instantiate_tvar(0, tvar("b", Omb_Kinds_bk));
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_PointerType>(b));
}

}  // namespace
