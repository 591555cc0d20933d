// Current region: the special variable, instantiation at calls, and the pass over small declaration lists.
#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "currgn.h"
#include "helpers.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

namespace {

// A pointer to int into region r.
type_t ptr_in(type_t r) {
  // Two types made here differ only in their region, so a changed region is the only thing the
  // tests need to look for.
  return Omb_Absyn_pointer_type(Omb_Absyn_sint_type, noq(), r, Omb_Absyn_true_type, Omb_Absyn_bounds_one(),
                                Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type, Omb_Absyn_al_qual_type);
}
// The cast is unchecked, so p must be a pointer type.
type_t region_of(type_t p) { return static_cast<Omb_Absyn_PointerType *>(Omb_Absyn_compress(p))->rgn; }
// Any type that is not a variable gives false, so a region replaced by something else entirely
// also counts as no longer current.
bool is_curr(type_t t) {
  auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(Omb_Absyn_compress(t));
  return v != nullptr && Omb_CurRgn_is_curr_rgn(v->tv);
}
bool is_var(type_t t, tvar_t tv) {
  // Compares the variable by address. Another variable with the same name does not match.
  auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(Omb_Absyn_compress(t));
  return v != nullptr && v->tv == tv;
}

tvar_t region_tvar(const char *name) {
  // Each call takes a new id, so two variables made with the same name are still distinct.
  return Omb_new<Omb_Absyn_Tvar>(V(name), Omb_Tcutil_new_tvar_id(), Omb_Kinds_kind_to_bound(Omb_Kinds_ek),
                                 static_cast<type_opt_t>(nullptr));
}

decl_t var_decl(vardecl_t vd) { return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd), 0); }
stmt_t decl_stmt(decl_t d, stmt_t s) { return Omb_Absyn_decl_stmt(d, s, 0); }
decl_t fn_decl(stmt_t body) {
  // Value initialisation leaves the remaining fields null or zero, which gives a function with no
  // parameters. Only the return type and its qualifiers are filled in.
  fn_info_t i{};
  i.ret_tqual = noq();
  i.ret_type = Omb_Absyn_void_type;
  fndecl_t fd = Omb_new<Omb_Absyn_Fndecl>(Omb_Absyn_Public, false, local("f"), body, i, nullptr, nullptr, nullptr,
                                          Omb_Absyn_Public, false);
  return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Fn_d>(fd), 0);
}
decl_t region_decl(tvar_t tv) {
  // The block binds two things: the region variable tv and a handle h whose type mentions tv. The
  // statement that decl_stmt attaches to this declaration is the scope in which tv is the current
  // region.
  return Omb_Absyn_region_decl(
      tv, Omb_Absyn_new_vardecl(0, local("h"), Omb_Absyn_rgn_handle_type(Omb_Absyn_var_type(tv)), nullptr, nullptr),
      nullptr, 0);
}

}  // namespace

TEST(CurRgn, TheSpecialVariable) {
  EXPECT_EQ(S(Omb_CurRgn_curr_rgn_name), "`C");
  // Each call returns a new type node around one shared variable, and the global keeps the latest
  // node. Comparing type addresses therefore says nothing about being the special region; the
  // variable inside has to be compared.
  type_t a = Omb_CurRgn_curr_rgn_type();
  type_t b = Omb_CurRgn_curr_rgn_type();
  EXPECT_NE(a, b);
  EXPECT_EQ(Omb_CurRgn_curr_rgn_typ, b);
  tvar_t tv = static_cast<Omb_Absyn_VarType *>(a)->tv;
  EXPECT_EQ(tv, static_cast<Omb_Absyn_VarType *>(b)->tv);
  EXPECT_EQ(tv, Omb_CurRgn_curr_rgn_tvar());
  EXPECT_EQ(S(*tv->name), "`C");
  EXPECT_EQ(Omb_Kinds_tvar_kind(tv, Omb_Kinds_bk), Omb_Kinds_ek);
  EXPECT_TRUE(Omb_CurRgn_is_curr_rgn(tv));
  EXPECT_FALSE(Omb_CurRgn_is_not_curr_rgn(tv));
  // Same name and kind, different identity. It is rejected, so a variable is not recognised by its
  // name alone.
  tvar_t impostor = Omb_new<Omb_Absyn_Tvar>(V("`C"), tv->identity + 1000, tv->kind, static_cast<type_opt_t>(nullptr));
  EXPECT_FALSE(Omb_CurRgn_is_curr_rgn(impostor));
  EXPECT_TRUE(Omb_CurRgn_is_not_curr_rgn(impostor));
}

TEST(CurRgn, InstantiateLeavesParametersAlone) {
  type_t c = Omb_CurRgn_curr_rgn_type();
  // A type in which the special variable does not occur comes back as the same node, not a copy.
  EXPECT_EQ(Omb_CurRgn_instantiate(Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type), Omb_Absyn_sint_type);
  fn_info_t i{};
  i.ret_tqual = noq();
  i.ret_type = ptr_in(c);
  // The parameter uses the special region too, so the test can tell replacing the return type from
  // replacing every occurrence.
  i.args = L<Omb_Absyn_funarg_t>({Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(nullptr, noq(), ptr_in(c))});
  type_t f = Omb_Absyn_mk<Omb_Absyn_FnType>(i);
  tvar_t r = region_tvar("`r");
  type_t g = Omb_CurRgn_instantiate(f, Omb_Absyn_var_type(r));
  auto *gf = Omb_Absyn_dyn<Omb_Absyn_FnType>(g);
  ASSERT_NE(gf, nullptr);
  // Only the result is placed in region r. The parameter keeps the special variable.
  EXPECT_TRUE(is_var(region_of(gf->i.ret_type), r));
  EXPECT_TRUE(is_curr(region_of(gf->i.args->hd->f2)));
  auto *ff = static_cast<Omb_Absyn_FnType *>(f);
  EXPECT_TRUE(is_curr(region_of(ff->i.ret_type))) << "the callee's own type is left as it was";
}

TEST(CurRgn, GlobalsAreCheckedAndLocalsSubstituted) {
  // A global has no enclosing body to supply a region, so the special variable in its type is
  // reported. The type itself is left as it was.
  EXPECT_EQ(diagnostics([] {
              vardecl_t g = Omb_Absyn_new_vardecl(0, local("g"), ptr_in(Omb_CurRgn_curr_rgn_type()), nullptr, nullptr);
              Omb_CurRgn_adjust_all(L<decl_t>({var_decl(g)}));
              return is_curr(region_of(g->type));
            }),
            "\nF:1: Cannot abstract special type variable `C\n");

  // In a body the special variable first stands for itself, then for the
  // region of the innermost region block.
  Omb_CurRgn_curr_rgn_type();
  vardecl_t before = Omb_Absyn_new_vardecl(0, local("a"), ptr_in(Omb_CurRgn_curr_rgn_type()), nullptr, nullptr);
  vardecl_t inside = Omb_Absyn_new_vardecl(0, local("b"), ptr_in(Omb_CurRgn_curr_rgn_type()), nullptr, nullptr);
  vardecl_t after = Omb_Absyn_new_vardecl(0, local("c"), ptr_in(Omb_CurRgn_curr_rgn_type()), nullptr, nullptr);
  // An int constant given a pointer type by hand. The pass works from the recorded type, so the
  // mismatch does not matter and the node is enough to show that expressions are visited.
  exp_t use = Omb_Absyn_signed_int_exp(0, 0);
  use->topt = ptr_in(Omb_CurRgn_curr_rgn_type());
  tvar_t r = region_tvar("`r");
  // The region declaration encloses inside and use, while after sits in the second half of the
  // sequence, outside the block. With a single nested chain, after would fall under r as well.
  stmt_t block = decl_stmt(region_decl(r), decl_stmt(var_decl(inside), Omb_Absyn_exp_stmt(use, 0)));
  stmt_t body =
      Omb_Absyn_seq_stmt(decl_stmt(var_decl(before), block), decl_stmt(var_decl(after), Omb_Absyn_skip_stmt(0)), 0);
  // This run is not wrapped in diagnostics, so the error count is compared before and after
  // instead of the message text.
  int errors = Omb_Warn_num_errors;
  Omb_CurRgn_adjust_all(L<decl_t>({fn_decl(body)}));
  EXPECT_EQ(Omb_Warn_num_errors, errors);
  EXPECT_TRUE(is_curr(region_of(before->type)));
  EXPECT_TRUE(is_var(region_of(inside->type), r));
  EXPECT_TRUE(is_var(region_of(use->topt), r)) << "expression types are substituted too";
  EXPECT_TRUE(is_curr(region_of(after->type))) << "after the block the enclosing region is current again";
}

TEST(CurRgn, NonTypeLevelArraySizesAreReportedAndKept) {
  // Sizes that are not type-level expressions reach the pass before type
  // checking (sizeof of an increment, an assignment): each is reported, the
  // type is left as written, and the pass goes on to the next declaration.
  auto array_of_size = [](exp_t n) {
    // The element type mentions the special region, so an array that was instantiated in spite of
    // its bad size would get a different type node and be noticed.
    return Omb_Absyn_new_vardecl(
        0, local("a"), Omb_Absyn_array_type(ptr_in(Omb_CurRgn_curr_rgn_type()), noq(), n, Omb_Absyn_false_type, 0),
        nullptr, nullptr);
  };
  exp_t n = Omb_Absyn_var_exp(local("n"), 0);
  exp_t sizes[] = {
      Omb_Absyn_sizeofexp_exp(Omb_Absyn_increment_exp(n, Omb_Absyn_PostInc, 0), 0),
      Omb_Absyn_assign_exp(Omb_Absyn_signed_int_exp(1, 0), n, 0),
  };
  // For sizeof the message names the operand, n++, and not the whole sizeof expression. The
  // assignment is reported whole.
  const char *expected[] = {"\nF:1: expression inside type is not type-level: n++\n",
                            "\nF:1: expression inside type is not type-level: 1 = n\n"};
  for (int k = 0; k < 2; ++k) {
    exp_t size = sizes[k];
    EXPECT_EQ(diagnostics([&] {
                vardecl_t before = array_of_size(size);
                vardecl_t after =
                    Omb_Absyn_new_vardecl(0, local("p"), ptr_in(Omb_CurRgn_curr_rgn_type()), nullptr, nullptr);
                // The address of the type node is kept, so the later comparison shows that the
                // node was not even replaced by an equal copy.
                type_t written = before->type;
                stmt_t body = decl_stmt(var_decl(before), decl_stmt(var_decl(after), Omb_Absyn_skip_stmt(0)));
                Omb_CurRgn_adjust_all(L<decl_t>({fn_decl(body)}));
                // The type as written, and the next declaration still instantiated.
                return before->type == written && is_curr(region_of(after->type));
              }),
              expected[k]);
  }
}

TEST(CurRgn, DeclarationsMayNotBindTheSpecialVariable) {
  EXPECT_EQ(diagnostics([] {
              // The special variable is listed as a type parameter of the struct. Binding it would
              // give it a second meaning, so the declaration is reported even though the struct
              // has no fields that use it.
              tvar_t c = Omb_CurRgn_curr_rgn_tvar();
              aggrdecl_impl_t impl = Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, nullptr, false);
              decl_t s = Omb_Absyn_struct_decl(Omb_Absyn_Public, local("S"), L<tvar_t>({c}), impl, nullptr, 0);
              Omb_CurRgn_adjust_all(L<decl_t>({s}));
              return true;
            }),
            "\nF:1: Cannot abstract special type variable `C\n");
  EXPECT_EQ(diagnostics([] {
              // The same struct with an ordinary region variable as its parameter. Empty output
              // shows that the report above comes from the variable and not from having
              // parameters.
              tvar_t r = region_tvar("`r");
              aggrdecl_impl_t impl = Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, nullptr, false);
              decl_t s = Omb_Absyn_struct_decl(Omb_Absyn_Public, local("S"), L<tvar_t>({r}), impl, nullptr, 0);
              Omb_CurRgn_adjust_all(L<decl_t>({s}));
              return true;
            }),
            "");
}

TEST(CurRgn, TopLevelPatternsAndNestedTypesDoNotEndTheProcess) {
  // A top-level let and a struct defined in a body are rejected by name
  // binding; this pass walks them without ending the process.
  EXPECT_EQ(diagnostics([] {
              vardecl_t x = Omb_Absyn_new_vardecl(0, local("x"), ptr_in(Omb_CurRgn_curr_rgn_type()), nullptr, nullptr);
              // The variable bound by the pattern has the special region in its type, yet nothing
              // is reported here, unlike for a global declared as a plain variable.
              pat_t p =
                  Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Var_p>(x, Omb_Absyn_new_pat(&Omb_Absyn_Wild_p_val, 0)), 0);
              decl_t let = Omb_Absyn_let_decl(p, Omb_Absyn_signed_int_exp(0, 0), 0);
              aggrdecl_impl_t impl = Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, nullptr, false);
              decl_t s = Omb_Absyn_struct_decl(Omb_Absyn_Public, local("S"), nullptr, impl, nullptr, 0);
              // The let and the function go through in one list, so the empty output also shows
              // that the pass continues past the let to the struct inside the body.
              Omb_CurRgn_adjust_all(L<decl_t>({let, fn_decl(decl_stmt(s, Omb_Absyn_skip_stmt(0)))}));
              return true;
            }),
            "");
}

TEST(CurRgn, ARegionDeclarationAtTopLevelIsReported) {
  EXPECT_EQ(diagnostics([] {
              // The lambda returns true only if the pass comes back, so the declaration is
              // reported as an ordinary error and does not end the run.
              Omb_CurRgn_adjust_all(L<decl_t>({region_decl(region_tvar("`r"))}));
              return true;
            }),
            "\nF:1: top level region declarations are not implemented\n");
}
