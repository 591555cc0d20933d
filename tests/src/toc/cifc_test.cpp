// C-interface merge: which user types may stand for which system types once both are C types.
#include "toc_support.h"

#include "child.h"
#include "cifc.h"
#include "file.h"
#include "tcenv.h"

using namespace toc_test;

namespace {

// Everything but the element type is held constant, and fat passes the same arguments, so two
// cases differ just in the element or in the pointer's representation.
type_t thin(type_t elt) {
  return Omb_Absyn_star_type(elt, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, Omb_Absyn_empty_tqual(0),
                             Omb_Absyn_false_type, Omb_Absyn_false_type);
}
type_t fat(type_t elt) {
  return Omb_Absyn_fatptr_type(elt, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, Omb_Absyn_empty_tqual(0),
                               Omb_Absyn_false_type, Omb_Absyn_false_type);
}
// Consing leaves the parameters in reverse, and Omb_List_imp_rev turns the new cells round in
// place: {i, l} is built as l, i and ends as i, l. The reversal matters because parameter lists
// are compared position by position.
type_t fn(type_t ret, std::initializer_list<type_t> params) {
  list_t<Omb_Absyn_funarg_t> args = nullptr;
  for (type_t p : params)
    args = Omb_List_cons(Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(static_cast<var_opt_t>(nullptr),
                                                                              Omb_Absyn_empty_tqual(0), p),
                         args);
  return Omb_Absyn_function_type(nullptr, Omb_Absyn_empty_effect, Omb_Absyn_empty_tqual(0), ret, Omb_List_imp_rev(args),
                                 false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The same with C varargs after the parameters.
type_t vfn(type_t ret, std::initializer_list<type_t> params) {
  type_t t = fn(ret, params);
  // fn has no parameter for this flag, so it is set on the finished record.
  Omb_Absyn_as<Omb_Absyn_FnType>(t)->i.c_varargs = true;
  return t;
}

TEST_F(TocTest, BoxedKindsAreTheWordSizedScalars) {
  struct Case {
    const char *what;
    type_t t;
    bool boxed;
  } cases[] = {
      {"int", Omb_Absyn_sint_type, true},
      {"unsigned long", Omb_Absyn_ulong_type, true},
      {"char", Omb_Absyn_char_type, false},
      {"short", Omb_Absyn_sshort_type, false},
      {"long long", Omb_Absyn_slonglong_type, false},
      {"double", Omb_Absyn_double_type, false},
      {"void", Omb_Absyn_void_type, false},
      {"thin pointer", thin(Omb_Absyn_sint_type), true},
      {"fat pointer", fat(Omb_Absyn_sint_type), false},
  };
  for (const Case &c : cases) EXPECT_EQ(Omb_Cifc_is_boxed_kind(c.t), c.boxed) << c.what;
}

TEST_F(TocTest, UserTypesStandForSystemTypesOfOneWordAndTheSameFunctionShape) {
  Tenv *te = Omb_Tcenv_tc_init();
  type_t i = Omb_Absyn_sint_type, l = Omb_Absyn_slong_type, c = Omb_Absyn_char_type;
  // The system type comes first and the user type second, while the labels read "user for system".
  // The relation is not symmetric: a variadic system function accepts a user function without
  // varargs, but not the reverse.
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
      {"C varargs for a function without", fn(i, {i}), vfn(i, {i}), false},
      {"no varargs for a variadic function", vfn(i, {i}), fn(i, {i}), true},
      {"a word for a variadic argument", vfn(i, {i}), fn(i, {i, thin(c)}), true},
      {"a double for a variadic argument", vfn(i, {i}), fn(i, {i, Omb_Absyn_double_type}), false},
      {"a char for a variadic argument", vfn(i, {i}), fn(i, {i, c}), false},
      {"a callback of one parameter more", fn(i, {thin(fn(i, {i}))}), fn(i, {thin(fn(i, {i, i}))}), false},
      {"a callback with long for int", fn(i, {thin(fn(i, {i}))}), fn(i, {thin(fn(l, {l}))}), true},
      {"a callback for a void pointer", fn(i, {thin(Omb_Absyn_void_type)}), fn(i, {thin(fn(i, {i}))}), true},
  };
  // All rows share this one expectation, so the label is what identifies a failing case.
  for (const Case &k : cases) EXPECT_EQ(Omb_Cifc_c_types_ok(0, te, k.sys, k.user), k.ok) << k.what;
}

TEST_F(TocTest, TypeKindsAreNamedByTag) {
  // The name is that of the syntax variant, not of the type: int is represented as a type
  // application. Other messages rely on this spelling, as the one for a wrong list element shows.
  EXPECT_EQ(S(Omb_Cifc_get_type_kind(Omb_Absyn_sint_type)), "AppType");
  EXPECT_EQ(S(Omb_Cifc_get_type_kind(thin(Omb_Absyn_sint_type))), "Pointertype");
  EXPECT_EQ(S(Omb_Cifc_get_type_kind(fn(Omb_Absyn_sint_type, {}))), "FnType");
}

TEST_F(TocTest, InstantiatedParametersFollowTheirKind) {
  // An effect variable becomes the heap region and a box variable some pointer type. For the
  // latter just the variant is checked, so the element type is left open here.
  EXPECT_EQ(Omb_Cifc_instantiate_tvar(0, tvar("e", Omb_Kinds_ek)), Omb_Absyn_heap_rgn_type);
  type_t b = Omb_Cifc_instantiate_tvar(0, tvar("b", Omb_Kinds_bk));
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_PointerType>(b));
}

// ---------------------------------------------------------------------------
// Helpers that no other operation calls

string_t name_of(type_t t) { return Omb_Absynpp_typ2string(t); }

TEST_F(TocTest, ListsPrintEachElementAfterABlankAndBeforeAComma) {
  // The cast is needed for the template to deduce the element type, which a bare null pointer
  // would not tell.
  EXPECT_EQ(S(Omb_Cifc_list2string(static_cast<list_t<type_t>>(nullptr), name_of)), "()");
  list_t<type_t> ts = Omb_List_list(Omb_Absyn_sint_type, Omb_Absyn_char_type);
  // The comma follows the last element too, so the text is "( int, char,)" and not a conventional
  // list.
  EXPECT_EQ(S(Omb_Cifc_list2string(ts, name_of)), "( int, char,)");
}

TEST_F(TocTest, RemovingACellRelinksItsPredecessorOrGivesTheRest) {
  list_t<type_t> l = Omb_List_list(Omb_Absyn_sint_type, Omb_Absyn_char_type, Omb_Absyn_slong_type);
  // Saved first, because l->tl refers to a different cell once this one is removed.
  list_t<type_t> second = l->tl;
  // The arguments are the head, the cell to remove and its predecessor. With a predecessor the
  // list is relinked in place: int, char, long becomes int, long.
  EXPECT_EQ(Omb_Cifc_remove_cur(l, second, l), l) << "a middle cell keeps the head";
  EXPECT_EQ(Omb_List_length(l), 2);
  EXPECT_EQ(l->tl->hd, Omb_Absyn_slong_type);
  // Without a predecessor there is nothing to relink, so the removal exists just in the result; a
  // caller that ignores it still holds the old head.
  EXPECT_EQ(Omb_Cifc_remove_cur(l, l, static_cast<list_t<type_t>>(nullptr)), l->tl) << "the first cell gives the rest";
}

kindbound_t eq_kb(kind_t k) { return Omb_Kinds_kind_to_bound(k); }
// A null ref gives an open bound with no option at all; otherwise the target is wrapped in a new
// option, which the cases below call filled.
kindbound_t unknown_kb(kindbound_t ref) {
  return Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(ref ? Omb_new<Omb_Core_Opt<kindbound_t>>(ref) : nullptr);
}
// As with unknown_kb, a null ref means no option, but the upper kind is present in either case.
kindbound_t less_kb(kind_t upper, kindbound_t ref) {
  return Omb_Absyn_mk<Omb_Absyn_Less_kb>(ref ? Omb_new<Omb_Core_Opt<kindbound_t>>(ref) : nullptr, upper);
}

TEST_F(TocTest, KindBoundsSubsumeByVariant) {
  struct Case {
    const char *what;
    kindbound_t a, b;
    bool want;
  } cases[] = {
      {"equal fixed kinds", eq_kb(Omb_Kinds_bk), eq_kb(Omb_Kinds_bk), true},
      {"different fixed kinds", eq_kb(Omb_Kinds_bk), eq_kb(Omb_Kinds_mk), false},
      {"a fixed kind against an open bound", eq_kb(Omb_Kinds_bk), unknown_kb(nullptr), false},
      {"an open bound against anything", unknown_kb(nullptr), eq_kb(Omb_Kinds_mk), true},
      {"a filled open bound against a fixed kind", unknown_kb(eq_kb(Omb_Kinds_bk)), eq_kb(Omb_Kinds_mk), true},
      {"two filled open bounds, their targets differ", unknown_kb(eq_kb(Omb_Kinds_bk)), unknown_kb(eq_kb(Omb_Kinds_mk)),
       false},
      {"two filled open bounds, their targets agree", unknown_kb(eq_kb(Omb_Kinds_bk)), unknown_kb(eq_kb(Omb_Kinds_bk)),
       true},
      {"equal upper bounds", less_kb(Omb_Kinds_mk, nullptr), less_kb(Omb_Kinds_mk, nullptr), true},
      {"different upper bounds", less_kb(Omb_Kinds_mk, nullptr), less_kb(Omb_Kinds_bk, nullptr), false},
      {"an upper bound against a fixed kind", less_kb(Omb_Kinds_mk, nullptr), eq_kb(Omb_Kinds_mk), false},
      {"an empty upper bound against a filled one", less_kb(Omb_Kinds_mk, nullptr),
       less_kb(Omb_Kinds_mk, eq_kb(Omb_Kinds_bk)), false},
      {"filled upper bounds whose targets agree", less_kb(Omb_Kinds_mk, eq_kb(Omb_Kinds_bk)),
       less_kb(Omb_Kinds_mk, eq_kb(Omb_Kinds_bk)), true},
      {"filled upper bounds whose targets differ", less_kb(Omb_Kinds_mk, eq_kb(Omb_Kinds_bk)),
       less_kb(Omb_Kinds_mk, eq_kb(Omb_Kinds_ek)), false},
  };
  // The variants are looked at before the targets. An open bound filled with box still accepts a
  // fixed memory kind, as its target is compared only against another filled open bound. Upper
  // bounds need the same kind and also the same state of their links: both empty, or both filled
  // with agreeing targets.
  for (const Case &c : cases) EXPECT_EQ(Omb_Cifc_kindbound_subsumed(c.a, c.b), c.want) << c.what;
}

TEST_F(TocTest, TypeVariablesWithoutAMatchingTypeAreTheDifference) {
  tvar_t b1 = tvar("b1", Omb_Kinds_bk), m1 = tvar("m1", Omb_Kinds_mk), e1 = tvar("e1", Omb_Kinds_ek);
  tvar_t b2 = tvar("b2", Omb_Kinds_bk), m2 = tvar("m2", Omb_Kinds_mk);
  // The types: a box variable and a memory variable; the list asks for box, effect and memory.
  list_t<type_t> types = Omb_List_list(Omb_Absyn_var_type(b2), Omb_Absyn_var_type(m2));
  // Kept from before the call, which cuts the links between the cells; afterwards types->tl no
  // longer leads here.
  list_t<type_t> second = types->tl;
  // b1 uses up the type of b2, e1 finds nothing, and m1 uses up that of m2, which leaves e1. The
  // list is consumed on the way: the caller's pointer still refers to the first cell, but no
  // longer to a complete list.
  list_t<tvar_t> diff = Omb_Cifc_get_tvar_difference(Omb_List_list(b1, e1, m1), types);
  ASSERT_EQ(Omb_List_length(diff), 1);
  EXPECT_EQ(diff->hd, e1) << "only the effect variable finds no type of its kind";
  EXPECT_EQ(types->tl, nullptr) << "the matched cells are unlinked from the caller's list";
  EXPECT_EQ(second->tl, nullptr);

  // The reverse order puts the box variable second, so its removal goes through a predecessor and
  // the head stays.
  list_t<type_t> ts = Omb_List_list(Omb_Absyn_var_type(m2), Omb_Absyn_var_type(b2));
  list_t<type_t> b_cell = ts->tl;
  // Takes the address of the list because removing the first cell has to move the caller's head,
  // as the last removal below does when it leaves null.
  EXPECT_TRUE(Omb_Cifc_find_and_remove(&ts, b1->kind));
  EXPECT_EQ(Omb_List_length(ts), 1) << "the box variable is taken out";
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_VarType>(ts->hd)->tv, m2);
  EXPECT_EQ(b_cell->tl, nullptr);
  // A miss returns false and leaves the list alone, so the memory variable is still there for the
  // next call.
  EXPECT_FALSE(Omb_Cifc_find_and_remove(&ts, e1->kind));
  EXPECT_TRUE(Omb_Cifc_find_and_remove(&ts, m1->kind));
  EXPECT_EQ(ts, nullptr) << "the first cell taken out gives the rest";

  // An element that is not a type variable breaks the precondition and is an internal error, not a
  // miss. The message gives both the type and its variant.
  list_t<type_t> bad = Omb_List_list(Omb_Absyn_sint_type);
  EXPECT_EQ(internal([&] { Omb_Cifc_find_and_remove(&bad, b1->kind); }),
            "expects a VarType list only -- got int(AppType)");
}

TEST_F(TocTest, TypesAreTakenApartOnStandardError) {
  tvar_t a = tvar("`a", Omb_Kinds_bk);
  type_t f = fn(thin(Omb_Absyn_var_type(a)), {Omb_Absyn_sint_type});
  // fn passes no type variables, so they are added afterwards. Without them the printed type would
  // lack "<`a::B>" and the output its "tvar(`a)" part.
  Omb_Absyn_as<Omb_Absyn_FnType>(f)->i.tvars = Omb_List_list(a);
  ChildResult r = run_in_child([&] {
    Omb_Cifc_deconstruct_type(f);
    // A pointer is followed to its element, so this call prints two steps: the pointer and then
    // the variable with its kind bound.
    Omb_Cifc_deconstruct_type(thin(Omb_Absyn_var_type(a)));
    // Pushes buffered text out before the child ends, so that the parent can compare the complete
    // output.
    Omb_fflush(Omb_stderr);
    return 0;
  });
  // A function's parameters are taken apart, not its return type.
  EXPECT_EQ(r.err,
            "Type is `a * <`a::B>(int)\n"
            "Got FnType\n"
            "tvar(`a), Arg::Type is int\n"
            "Got AppType ... <\n"
            ">\n"
            "Type is `a *\n"
            "Got PointerType\n"
            "Type is `a\n"
            "Got VarType -- kindbnd is B\n");
}

}  // namespace
