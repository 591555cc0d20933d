// Unification: makes two types equal by solving inference variables for good, and explains the last failure.
#include "unify.h"

#include "absynpp.h"
#include "assndef.h"
#include "atts.h"
#include "evexp.h"
#include "file.h"
#include "kinds.h"
#include "list.h"
#include "prattprover.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

// Walks two types in parallel and makes them equal by writing into their inference variables, with
// Omb_Unify_unify_it as the recursive core. Inside the walk a mismatch is raised as an exception;
// Omb_Unify_unify_c catches it and answers 0 or 1, and tries shortcuts first that settle frequent
// cases without raising. Nothing is rolled back: variables bound before a mismatch stay bound. The
// walk leaves the offending pair and a reason in two globals, which the next unification
// overwrites, so Omb_Unify_explain_failure has to run before another one starts. Constraint
// variables are handed to a callback with its own environment, which lets one caller reject them
// and another collect equalities for the solver.
const Omb_Unify_Unify Omb_Unify_Unify_val;

// Rewritten on every entry to Omb_Unify_unify_it, so after a failure it holds the innermost pair
// compared, unless a rule has put the enclosing types back because its own mismatch concerns the
// whole.
Omb_Core_pair<type_t, type_t> Omb_Unify_ts_failure = {nullptr, nullptr};
// Grows by one for each variable bound to one of the forms listed in Omb_Unify_note_solved, and
// goes back to zero only in the reset below.
unsigned long Omb_Unify_evar_links = 0;

// Has to follow every write of an Evar's ref in this code, or the count falls behind. Binding to
// another Evar adds one, for example, while binding to a pointer type adds nothing.
void Omb_Unify_note_solved(type_t to) {
  switch (to->tag) {
    case Omb_Absyn_Evar::tag_value:
    case Omb_Absyn_TypedefType::tag_value:
    case Omb_Absyn_Cvar::tag_value:
    case Omb_Absyn_TypeDeclType::tag_value:
    case Omb_Absyn_TypeofType::tag_value:
    case Omb_Absyn_ValueofType::tag_value: ++Omb_Unify_evar_links; break;
    default: break;
  }
}
// Null means that no specific reason is known; Omb_Unify_explain_failure then prints the two types
// alone.
string_t Omb_Unify_failure_reason;

// Clears the record as well as the counter, so that a new run neither explains a failure of the
// previous one nor keeps pointers to its types.
void Omb_Unify_reset_run_state() {
  Omb_Unify_ts_failure = {nullptr, nullptr};
  Omb_Unify_failure_reason = nullptr;
  Omb_Unify_evar_links = 0;
}

// Whether the two stored clause forms hold under each other for the actual arguments.
int Omb_Unify_check_logical_equivalence(list_t<term_t> actuals, existassnfn_t f1, existassnfn_t f2);

namespace {

// Membership goes by the comparison function, not by list cells, so equal variables are found in
// separately built scopes.
bool tvar_in(list_t<tvar_t> l, tvar_t tv) { return Omb_List_mem(Omb_Tcutil_fast_tvar_cmp, l, tv); }

// Leaves the record as it stands, for mismatches where the pair of types says enough or where
// with_reason supplies the reason on the way out.
[[noreturn]] void fail_plain() { throw Omb_Unify_Unify(); }

// Runs a nested unification whose failure, whatever reason it gives, has the
// reason the caller states: the pointer, array and typedef cases name their
// own reason before unifying a part whose failure is only a mismatch of flags
// or arguments.
template <class F>
void with_reason(string_t reason, F body) {
  try {
    body();
  } catch (const Omb_Unify_Unify &) {
    // Set here rather than before the call, because Omb_Unify_unify_it clears the reason on entry.
    // The recorded pair is left alone and still names the inner types.
    Omb_Unify_failure_reason = reason;
    throw;
  }
}

// ---------------------------------------------------------------------------
// Alias qualifiers

// The head of a qualifier variable (AqualVarCon applied to the variable and
// its bound), compressed; nullptr when t is not one.
type_t aqual_var_head(type_t t) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(t);
  if (a == nullptr || a->con->tag != Omb_Absyn_AqualVarCon::tag_value || a->args == nullptr) return nullptr;
  return Omb_Absyn_compress(a->args->hd);
}

// Yields the constructor itself, whose q is the qualifier that unify_aquals compares.
Omb_Absyn_AqualsConstCon *aqual_const(type_t t) { return Omb_Absyn_app_con<Omb_Absyn_AqualsConstCon>(t); }

// The argument of aquals(t), or nullptr.
type_t aquals_arg(type_t t) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(t);
  if (a == nullptr || a->con->tag != Omb_Absyn_AqualsCon::tag_value || a->args == nullptr) return nullptr;
  return a->args->hd;
}

// Checks nothing: the caller must already have established that the kinds agree and that the
// target stays in scope, and ev must be a compressed, still unbound Evar.
void solve(type_t ev, type_t to) {
  static_cast<Omb_Absyn_Evar *>(ev)->ref = to;
  Omb_Unify_note_solved(to);
}

// The alias-qualifier rules of two applications; false when the general rule applies.
bool unify_aquals(type_t c1, type_t c2, Omb_Unify_cvar_fn cvar, void *env) {
  // For each side k is set for a constant qualifier and x for a qualifier variable; both are null
  // for any other constructor. Returning true ends the comparison, while false sends the pair on
  // to the comparison of constructors and arguments in Omb_Unify_unify_it.
  auto *k1 = aqual_const(c1), *k2 = aqual_const(c2);
  type_t x1 = aqual_var_head(c1), x2 = aqual_var_head(c2);
  if (k2 != nullptr) {
    if (k1 != nullptr) {
      if (k1->q == k2->q) return true;
      Omb_Unify_ts_failure = {c1, c2};
      Omb_Unify_fail_because(Omb_lit("(different alias qualifiers)"));
    }
    if (x1 != nullptr) {
      if (Omb_Absyn_is<Omb_Absyn_Evar>(x1)) {
        // Swapped so that the variable comes second; the nested call arrives at the branch for an
        // Evar in x2 with a constant in k1 and binds it there.
        Omb_Unify_unify_it(c2, c1, cvar, env);
        return true;
      }
      if (Omb_Absyn_is<Omb_Absyn_VarType>(x1))
        Omb_Unify_fail_because(Omb_lit("(abstracted type variable doesn't unify with constant)"));
    }
    // The left side is then neither a constant nor headed by a variable, so the general rule
    // compares the constructors.
    return false;
  }
  if (x2 == nullptr) return false;
  if (auto *e2 = Omb_Absyn_dyn<Omb_Absyn_Evar>(x2)) {
    if (k1 != nullptr) {
      // Equality of kinds is required here, not the ordering that bind_evar accepts. No scope
      // check is needed, since a constant qualifier mentions no type variables.
      if (!Omb_Kinds_kind_eq(Omb_check_null(e2->kind)->v, Omb_Kinds_aqk))
        Omb_Unify_fail_because(Omb_lit("(incompatible kind)"));
      solve(x2, c1);
      return true;
    }
    if (x1 != nullptr && Omb_Absyn_is<Omb_Absyn_Evar>(x1)) {
      // Only the heads are joined, which ends in unify_two_evars with x1 as the representative.
      Omb_Unify_unify_it(x1, x2, cvar, env);
      return true;
    }
    if (x1 != nullptr && Omb_Absyn_is<Omb_Absyn_VarType>(x1)) {
      // As when an Evar is bound to a type: what x2 is bound to must stay within x2's scope.
      list_t<tvar_t> scope = Omb_check_null(e2->tvars)->v;
      // Must come before the binding: it raises if the type variable in c1 is outside the scope of
      // x2, and it can narrow the scopes of inference variables found in c1.
      Omb_Unify_occurs(x2, Omb_Core_heap_region, scope, c1);
      if (!Omb_Kinds_kind_eq(Omb_check_null(e2->kind)->v, Omb_Tcutil_type_kind(c1)))
        Omb_Unify_fail_because(Omb_lit("(incompatible kinds"));
      // Binds to the whole application c1, not just to its head x1, so the bound that belongs to
      // the variable goes along with it.
      solve(x2, c1);
      return true;
    }
    // If x1 is an aquals application, both constructors are the same and the general rule binds x2
    // while unifying the argument lists.
    return false;
  }
  if (type_t t2 = aquals_arg(x2)) {
    if (x1 != nullptr) {
      if (type_t t1 = aquals_arg(x1)) {
        // The arguments are compared as they stand and not unified, so this step itself asks for
        // no variable to be solved.
        if (Omb_Tcutil_typecmp(t2, t1) != 0) Omb_Unify_fail_because(Omb_lit("(aquals(`a) variables are not the same)"));
        return true;
      }
    }
    return false;
  }
  if (auto *v2 = Omb_Absyn_dyn<Omb_Absyn_VarType>(x2)) {
    if (k1 != nullptr) Omb_Unify_fail_because(Omb_lit("(abstracted type variable doesn't unify with constant)"));
    if (x1 != nullptr && Omb_Absyn_is<Omb_Absyn_Evar>(x1)) {
      // Swapped for the same reason as above: the nested call finds the Evar in x2 and the
      // abstract variable in x1.
      Omb_Unify_unify_it(c2, c1, cvar, env);
      return true;
    }
    if (auto *v1 = Omb_Absyn_dyn<Omb_Absyn_VarType>(x1)) {
      if (v1->tv->identity != v2->tv->identity) Omb_Unify_fail_because(Omb_lit("(variable types are not the same)"));
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Evars

void unify_two_evars(Omb_Absyn_Evar *e1, Omb_Absyn_Evar *e2) {
  // Kinds are settled before anything is linked, so incompatible kinds leave both variables
  // untouched. The representative e1 ends up with the smaller of the two kinds, since its solution
  // has to satisfy both.
  kind_t k1 = Omb_check_null(e1->kind)->v, k2 = Omb_check_null(e2->kind)->v;
  if (Omb_Kinds_kind_leq(k2, k1))
    e1->kind = e2->kind;
  else if (!Omb_Kinds_kind_leq(k1, k2))
    Omb_Unify_fail_because(Omb_lit("kinds are incompatible"));
  // The second variable points to the first, so the argument order of a call decides which one
  // survives as representative.
  e2->ref = e1;
  Omb_Unify_note_solved(e1);
  list_t<tvar_t> s1 = Omb_check_null(e1->tvars)->v, s2 = Omb_check_null(e2->tvars)->v;
  if (s1 == s2) return;
  // The joined variable may mention only type variables visible to both, so its scope becomes the
  // intersection. The subset tests reuse an existing scope where one list already is the
  // intersection, which saves building a new one.
  bool s2_in_s1 = true, s1_in_s2 = true;
  for (auto l = s2; l; l = l->tl) s2_in_s1 = s2_in_s1 && tvar_in(s1, l->hd);
  if (s2_in_s1) {
    e1->tvars = e2->tvars;
    return;
  }
  for (auto l = s1; l; l = l->tl) s1_in_s2 = s1_in_s2 && tvar_in(s2, l->hd);
  if (s1_in_s2) return;
  // Reached when neither scope contains the other: with {a, b} and {b, c}, c is missing from the
  // first and a from the second, and the new scope is {b}.
  list_t<tvar_t> both = nullptr;
  for (auto l = s1; l; l = l->tl)
    if (tvar_in(s2, l->hd)) both = Omb_List_cons(l->hd, both);
  auto *scope = Omb_Absyn_tvars_cell(both);
  e1->tvars = scope;
  e2->tvars = scope;
}

void bind_evar(Omb_Absyn_Evar *ev, type_t c1, type_t c2, Omb_Unify_cvar_fn cvar, void *env) {
  // Runs first because it rejects a type that contains ev itself or a type variable outside its
  // scope. It may narrow other variables in c2, and that remains even if the kind test below
  // fails.
  Omb_Unify_occurs(ev, Omb_Core_heap_region, Omb_check_null(ev->tvars)->v, c2);
  kind_t want = Omb_check_null(ev->kind)->v;
  // The type may have a smaller kind than the variable asks for, but not a larger or unrelated
  // one.
  if (Omb_Kinds_kind_leq(Omb_Tcutil_type_kind(c2), want)) {
    ev->ref = c2;
    Omb_Unify_note_solved(c2);
    return;
  }
  // A pointer of still unknown bound becomes boxed by becoming thin.
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(c2); p && want->kind == Omb_Absyn_BoxKind) {
    type_t b = Omb_Absyn_compress(p->bounds);
    if (Omb_Absyn_is<Omb_Absyn_Evar>(b) || Omb_Absyn_is<Omb_Absyn_Cvar>(b)) {
      // For a constraint variable the solver is told as well that the bound is thin. The result is
      // ignored here; whether the binding goes ahead depends on the unification below.
      if (Omb_Absyn_is<Omb_Absyn_Cvar>(b))
        (void)Omb_SolverIf_add_constraint(0, Omb_SolverIf_equality_constraint(b, Omb_Absyn_thinconst()));
      // The thin bound chosen is that of one element. With a callback that refuses constraint
      // variables this answers 0 for a Cvar, and control falls through to the kind error.
      if (Omb_Unify_unify_c(b, Omb_Absyn_bounds_one(), cvar, env)) {
        ev->ref = c2;
        Omb_Unify_note_solved(c2);
        return;
      }
    }
  }
  // The attempt on the bounds may have recorded its own pair, so the pair that really failed is
  // put back before raising.
  Omb_Unify_ts_failure = {c1, c2};
  Omb_Unify_fail_because(Omb_lit("kinds are incompatible"));
}

// With join_only set just joins count; otherwise the regions-of constructor counts as well.
bool is_effect_app(type_t t, bool join_only) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(t);
  if (a == nullptr) return false;
  return a->con->tag == Omb_Absyn_JoinCon::tag_value || (!join_only && a->con->tag == Omb_Absyn_RgnsCon::tag_value);
}

// ---------------------------------------------------------------------------
// Function types

string_t effect_text(type_opt_t e) { return e == nullptr ? Omb_lit("-") : Omb_Absynpp_typ2string(e); }

// The same function type without its own type variables.
type_t without_tvars(Omb_Absyn_FnType *f) {
  // A shallow copy: the parameters, effect and clauses are shared with f, and only the list of
  // type variables is dropped.
  fn_info_t i = f->i;
  i.tvars = nullptr;
  return Omb_Absyn_mk<Omb_Absyn_FnType>(i);
}

void unify_clauses(const fn_info_t &i1, const fn_info_t &i2) {
  // The prover is asked only when some clause is present: two absent clauses
  // are both the true assertion, which is equivalent to itself.
  if (!i1.checks_assn && !i2.checks_assn && !i1.requires_assn && !i2.requires_assn && !i1.ensures_assn &&
      !i2.ensures_assn && !i1.throws_assn && !i2.throws_assn)
    return;
  list_t<term_t> args = nullptr;
  // Appending through the link keeps the terms in parameter order, which the clause functions rely
  // on when they are applied to the list. The same terms serve both function types, so their
  // clauses speak about the same values.
  list_t<term_t> *link = &args;
  for (auto l = i1.arg_vardecls; l; l = l->tl) {
    vardecl_t vd = l->hd;
    *link = Omb_List_list<term_t>(Omb_AssnDef_fresh_var(vd, vd == nullptr ? nullptr : vd->type));
    link = &(*link)->tl;
  }
  // The lists grow by one leading term at a time and share their tails. With two parameters, the
  // check and requires clauses get three terms, the throws clause four and the ensures clause
  // five.
  list_t<term_t> a = Omb_List_cons(Omb_AssnDef_fresh_var(nullptr, nullptr), args);
  if (!Omb_Unify_check_logical_equivalence(a, i1.checks_assn, i2.checks_assn))
    Omb_Unify_fail_because(Omb_lit("@check clauses not equivalent"));
  if (!Omb_Unify_check_logical_equivalence(a, i1.requires_assn, i2.requires_assn))
    Omb_Unify_fail_because(Omb_lit("@requires clauses not equivalent"));
  list_t<term_t> b = Omb_List_cons(Omb_AssnDef_fresh_var(nullptr, nullptr), a);
  list_t<term_t> c = Omb_List_cons(Omb_AssnDef_fresh_var(nullptr, nullptr), b);
  if (!Omb_Unify_check_logical_equivalence(c, i1.ensures_assn, i2.ensures_assn))
    Omb_Unify_fail_because(Omb_lit("@ensures clauses not equivalent"));
  if (!Omb_Unify_check_logical_equivalence(b, i1.throws_assn, i2.throws_assn))
    Omb_Unify_fail_because(Omb_lit("@throws clauses not equivalent"));
}

void unify_fn_types(Omb_Absyn_FnType *f1, Omb_Absyn_FnType *f2, Omb_Unify_cvar_fn cvar, void *env) {
  // Owns the substitution list built below, so it has to stay alive until the nested call that
  // uses the substituted type returns.
  Omb_Region_scope region;
  const fn_info_t &i1 = f1->i;
  const fn_info_t &i2 = f2->i;

  // Type variables: the second's are renamed to the first's.
  Omb_Tcutil_inst_t inst = nullptr;
  auto tv1 = i1.tvars, tv2 = i2.tvars;
  for (; tv1; tv1 = tv1->tl, tv2 = tv2->tl) {
    if (tv2 == nullptr) Omb_Unify_fail_because(Omb_lit("second function type has too few type variables"));
    // Kind bounds that are still open are linked to each other here, so comparing the binders can
    // already fix their kinds.
    if (!Omb_Unify_unify_kindbound(tv1->hd->kind, tv2->hd->kind)) {
      string_t k1 = Omb_Kinds_kind2string(Omb_Kinds_tvar_kind(tv1->hd, Omb_Kinds_bk));
      string_t k2 = Omb_Kinds_kind2string(Omb_Kinds_tvar_kind(tv2->hd, Omb_Kinds_bk));
      Omb_Unify_fail_because(Omb_aprintf(Omb_lit("type var %s has different kinds %s and %s"),
                                         Omb_String_pa(Omb_Absynpp_tvar2string(tv1->hd)), Omb_String_pa(k1),
                                         Omb_String_pa(k2)));
    }
    // Maps the second type's variable to a type made of the first's, so afterwards both bodies
    // mention the same variables and compare by identity.
    auto *pair = Omb_rnew<Omb_Core_pair<tvar_t, type_t>>(region, tv2->hd, Omb_Absyn_var_type(tv1->hd));
    inst = Omb_List_rcons<Omb_Core_pair<tvar_t, type_t> *>(region, pair, inst);
  }
  // Also catches a first type without type variables against a second that has some, as the loop
  // then never runs.
  if (tv2 != nullptr) Omb_Unify_fail_because(Omb_lit("second function type has too many type variables"));
  if (i1.tvars != nullptr) {
    // Both sides go in without their binders, so the nested pass finds no type variables and
    // continues with the results and parameters. Substituting without removing them would lead
    // back to this point.
    Omb_Unify_unify_it(without_tvars(f1), Omb_Tcutil_rsubstitute(region, inst, without_tvars(f2)), cvar, env);
    return;
  }

  // Results and parameters.
  Omb_Unify_unify_it(i1.ret_type, i2.ret_type, cvar, env);
  // Qualifiers follow their type at each step because Omb_Unify_unify_tqual compares flags only
  // and takes the types just for the record.
  Omb_Unify_unify_tqual(i1.ret_tqual, i1.ret_type, i2.ret_tqual, i2.ret_type);
  auto a1 = i1.args, a2 = i2.args;
  for (; a1 && a2; a1 = a1->tl, a2 = a2->tl) {
    Omb_Unify_unify_it(a1->hd->f2, a2->hd->f2, cvar, env);
    Omb_Unify_unify_tqual(a1->hd->f1, a1->hd->f2, a2->hd->f1, a2->hd->f2);
  }
  if (a1 != nullptr || a2 != nullptr) {
    // The loop has left the last parameter pair in the record; the count concerns the whole
    // function types.
    Omb_Unify_ts_failure = {f1, f2};
    Omb_Unify_fail_because(Omb_lit("function types have different number of arguments"));
  }

  // Variadic parameters.
  if (i1.c_varargs != i2.c_varargs) Omb_Unify_fail_because(Omb_lit("only one function type takes C varargs"));
  vararg_info_t v1 = i1.vararg_info, v2 = i2.vararg_info;
  // Both pointers are null or both are set after this test, so looking at v1 alone is enough
  // below.
  if ((v1 == nullptr) != (v2 == nullptr)) Omb_Unify_fail_because(Omb_lit("only one function type takes varargs"));
  if (v1 != nullptr) {
    Omb_Unify_unify_it(v1->type, v2->type, cvar, env);
    Omb_Unify_unify_tqual(v1->tq, v1->type, v2->tq, v2->type);
    if (v1->inject != v2->inject) Omb_Unify_fail_because(Omb_lit("only one function type injects varargs"));
  }

  // Effects, attributes and effect constraints.
  if (i1.effect != nullptr || i2.effect != nullptr) {
    // A missing effect matches only another missing one; it is not treated as an empty effect.
    if (i1.effect == nullptr || i2.effect == nullptr || !Omb_Unify_unify_effect(i1.effect, i2.effect)) {
      Omb_Unify_ts_failure = {f1, f2};
      Omb_Unify_fail_because(Omb_aprintf(Omb_lit("function effects (%s,%s) do not match"),
                                         Omb_String_pa(effect_text(i1.effect)), Omb_String_pa(effect_text(i2.effect))));
    }
  }
  if (!Omb_Atts_equiv_fn_atts(i2.attributes, i1.attributes))
    Omb_Unify_fail_because(Omb_lit("function types have different attributes"));
  if (Omb_Tcutil_cmp_effect_constraints(i1.effconstr, i2.effconstr) != 0)
    Omb_Unify_fail_because(Omb_lit("function types have different effect constraints"));

  // Left to the end because it may call the prover, after the cheaper comparisons have had their
  // chance to fail.
  unify_clauses(i1, i2);
}

// ---------------------------------------------------------------------------
// Members of anonymous aggregates

void unify_fields(type_t c1, type_t c2, Omb_Absyn_AnonAggrType *a1, Omb_Absyn_AnonAggrType *a2, Omb_Unify_cvar_fn cvar,
                  void *env) {
  // Members are matched by position and name, so the same members in another order do not unify.
  if (a1->kind != a2->kind) Omb_Unify_fail_because(Omb_lit("struct and union type"));
  auto f1 = a1->fields, f2 = a2->fields;
  for (; f1 && f2; f1 = f1->tl, f2 = f2->tl) {
    aggrfield_t x = f1->hd, y = f2->hd;
    if (Omb_strptrcmp(x->name, y->name) != 0) Omb_Unify_fail_because(Omb_lit("different member names"));
    Omb_Unify_unify_it(x->type, y->type, cvar, env);
    Omb_Unify_unify_tqual(x->tq, x->type, y->tq, y->type);
    // Unifying the member types has overwritten the record; the checks that follow concern the
    // member as part of its aggregate, so the enclosing types are restored.
    Omb_Unify_ts_failure = {c1, c2};
    if (!Omb_Atts_same_atts(x->attributes, y->attributes))
      Omb_Unify_fail_because(Omb_lit("different attributes on member"));
    if (!Omb_Unify_unify_const_exp_opt(x->width, y->width))
      Omb_Unify_fail_because(Omb_lit("different bitfield widths on member"));
    if (!Omb_Unify_unify_const_exp_opt(x->requires_clause, y->requires_clause))
      Omb_Unify_fail_because(Omb_lit("different @requires clauses on member"));
  }
  // Found only after the common members have matched, so a differing name or type is reported
  // before a differing count.
  if (f1 != nullptr || f2 != nullptr) Omb_Unify_fail_because(Omb_lit("different number of members"));
}

// Whether the walk's rules for two applications of con are only the general
// one: the effect and alias-qualifier constructors have rules of their own.
bool plain_con(tycon_t con) {
  switch (con->tag) {
    case Omb_Absyn_JoinCon::tag_value:
    case Omb_Absyn_RgnsCon::tag_value:
    case Omb_Absyn_AqualsConstCon::tag_value:
    case Omb_Absyn_AqualVarCon::tag_value: return false;
    default: return true;
  }
}

// The outcome of the walk on the compressed c1 and c2 of t1 and t2 where its
// first steps decide it without raising its exception (1 made equal, 0 not),
// with the same record of the failure the walk leaves; -1 where the walk must
// run. Most failed unifications are of these: two applications of different
// constructors (int and unsigned int, a datatype and one of its fields), two
// thin bounds of different constants, two different type variables.
int decide_without_walk(type_t t1, type_t t2, type_t c1, type_t c2) {
  // One shared representative is left to the walk, which records the pair and returns at once.
  if (c1 == c2) return -1;
  auto *a1 = Omb_Absyn_dyn<Omb_Absyn_AppType>(c1), *a2 = Omb_Absyn_dyn<Omb_Absyn_AppType>(c2);
  if (a1 && a2) {
    // Joins and regions are compared as effects and qualifiers by unify_aquals, so differing
    // constructors are no proof of a mismatch there.
    if (!plain_con(a1->con) || !plain_con(a2->con)) return -1;
    if (Omb_Tcutil_tycon_cmp(a2->con, a1->con) != 0) {
      Omb_Unify_ts_failure = {t1, t2};
      Omb_Unify_failure_reason = Omb_lit("different type constructors");
      return 0;
    }
    // Two thin bounds: the walk unifies their one argument each, second first.
    if (a1->con->tag != Omb_Absyn_ThinCon::tag_value || a1->args == nullptr || a1->args->tl != nullptr ||
        a2->args == nullptr || a2->args->tl != nullptr)
      return -1;
    // Taken in swapped order because the walk passes the second argument list first; the recorded
    // pair then comes out the same as the walk's.
    type_t x = a2->args->hd, y = a1->args->hd;
    auto *v1 = Omb_Absyn_dyn<Omb_Absyn_ValueofType>(Omb_Absyn_compress(x));
    auto *v2 = Omb_Absyn_dyn<Omb_Absyn_ValueofType>(Omb_Absyn_compress(y));
    // This test must precede any write to the record, since -1 promises that nothing has been
    // decided.
    if (v1 == nullptr || v2 == nullptr) return -1;
    Omb_Unify_ts_failure = {x, y};
    Omb_Unify_failure_reason = nullptr;
    // Thin bounds whose constants are 4 and 8 have equal constructors and two valueof arguments,
    // fail this comparison, and give 0 with the reason below.
    if (v1 == v2 || Omb_Evexp_same_uint_const_exp(v2->e, v1->e)) return 1;
    Omb_Unify_failure_reason = Omb_lit("cannot prove expressions are the same");
    return 0;
  }
  auto *x1 = Omb_Absyn_dyn<Omb_Absyn_VarType>(c1), *x2 = Omb_Absyn_dyn<Omb_Absyn_VarType>(c2);
  if (x1 && x2) {
    Omb_Unify_ts_failure = {t1, t2};
    Omb_Unify_failure_reason = nullptr;
    if (x1->tv->identity == x2->tv->identity) return 1;
    Omb_Unify_failure_reason = Omb_lit("variable types are not the same");
    return 0;
  }
  return -1;
}

// Whether Omb_Absyn_compress answers t inline with t itself, with no other
// effect (the forms absyn.h answers without a call).
bool compresses_to_itself(type_t t) {
  // One bit per tag, so a single shift and mask answers for five forms. The assertions keep the
  // constants within the word, and the test on the last line keeps the shift in range for larger
  // tags.
  constexpr unsigned itself = 1u << Omb_Absyn_VarType::tag_value | 1u << Omb_Absyn_PointerType::tag_value |
                              1u << Omb_Absyn_ArrayType::tag_value | 1u << Omb_Absyn_FnType::tag_value |
                              1u << Omb_Absyn_AnonAggrType::tag_value;
  static_assert(Omb_Absyn_VarType::tag_value < 32 && Omb_Absyn_PointerType::tag_value < 32 &&
                Omb_Absyn_ArrayType::tag_value < 32 && Omb_Absyn_FnType::tag_value < 32 &&
                Omb_Absyn_AnonAggrType::tag_value < 32);
  if (t->tag == Omb_Absyn_AppType::tag_value) {
    int c = static_cast<Omb_Absyn_AppType *>(t)->con->tag;
    // The two qualifier constructors are excluded because compress may do more than return them
    // unchanged.
    return c != Omb_Absyn_AqualsCon::tag_value && c != Omb_Absyn_AqualVarCon::tag_value;
  }
  // An unbound variable is its own representative; a bound one leads on to its solution.
  if (t->tag == Omb_Absyn_Evar::tag_value) return static_cast<Omb_Absyn_Evar *>(t)->ref == nullptr;
  return static_cast<unsigned>(t->tag) < 32 && (itself >> t->tag & 1u) != 0;
}

// Whether compressing t again, just after it was compressed to a
// representative that compresses to itself, gives it back with no other
// effect: t is that representative, or an inference variable or typedef
// whose link the first compression pointed at it (the second finds the link
// already there and writes nothing).
bool compressed_onto(type_t t) {
  return compresses_to_itself(t) || t->tag == Omb_Absyn_Evar::tag_value || t->tag == Omb_Absyn_TypedefType::tag_value;
}

// Two pointer types: false, with the record of the failure made, when their
// zero-termination, autorelease or bounds differ (these are asked through
// Omb_Unify_unify_c, so that the commonest failures of pointers, bounds that
// differ, raise no exception at all); a failure of the other parts raises.
bool unify_pointers_or_differ(type_t c1, type_t c2, Omb_Absyn_PointerType *p1, Omb_Absyn_PointerType *p2,
                              Omb_Unify_cvar_fn cvar, void *env) {
  auto differ = [&](string_t reason) {
    Omb_Unify_ts_failure = {c1, c2};
    Omb_Unify_failure_reason = reason;
    return false;
  };
  // Element types of different constructors are the commonest failure here.
  int elts = decide_without_walk(p1->elt_type, p2->elt_type, Omb_Absyn_compress(p1->elt_type),
                                 Omb_Absyn_compress(p2->elt_type));
  // The record was already made when the element types were decided. A result of 1 skips the
  // element unification, and -1 runs it in full.
  if (elts == 0) return false;
  if (elts < 0) Omb_Unify_unify_it(p1->elt_type, p2->elt_type, cvar, env);
  // The second pointer's part goes first here, so if both regions are open, the second one's
  // variable becomes the representative.
  Omb_Unify_unify_it(p2->rgn, p1->rgn, cvar, env);
  // Kept for the fat case below, which returns without comparing nullability and puts back the
  // reason as it was after the regions.
  string_t remembered = Omb_Unify_failure_reason;
  Omb_Unify_unify_it(p2->aqual, p1->aqual, cvar, env);
  if (!Omb_Unify_unify_c(p1->zero_term, p2->zero_term, cvar, env)) return differ(Omb_lit("not both zero terminated"));
  if (!Omb_Unify_unify_c(p1->autoreleased, p2->autoreleased, cvar, env))
    return differ(Omb_lit("not both autoreleased"));
  Omb_Unify_unify_tqual(p1->elt_tq, p1->elt_type, p2->elt_tq, p2->elt_type);
  // Has to precede the test for fat pointers: a bound still open in p1 shows as fat only once it
  // has been linked to the other side.
  if (!Omb_Unify_unify_c(p1->bounds, p2->bounds, cvar, env)) return differ(Omb_lit("different pointer bounds"));
  // Nullability does not matter for fat pointers.
  if (Omb_Absyn_app_con<Omb_Absyn_FatCon>(Omb_Absyn_compress(p1->bounds)) != nullptr) {
    Omb_Unify_failure_reason = remembered;
    return true;
  }
  Omb_Unify_failure_reason = Omb_lit("incompatible pointer types");
  with_reason(Omb_lit("incompatible pointer types"),
              [&] { Omb_Unify_unify_it(p1->nullable, p2->nullable, cvar, env); });
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The unifier

[[noreturn]] void Omb_Unify_fail_because(string_t reason) {
  // Sets the reason only. The pair stays whatever was recorded last, so a rule that has already
  // unified parts sets the pair itself when it means the whole.
  Omb_Unify_failure_reason = reason;
  throw Omb_Unify_Unify();
}

void Omb_Unify_unify_it(type_t t1, type_t t2, Omb_Unify_cvar_fn cvar, void *env) {
  // Done on each entry, nested ones included, so that the innermost comparison is the one
  // reported.
  Omb_Unify_ts_failure = {t1, t2};
  Omb_Unify_failure_reason = nullptr;
  type_t c1 = Omb_Absyn_compress(t1), c2 = Omb_Absyn_compress(t2);
  if (c1 == c2) return;
  bool ev1 = Omb_Absyn_is<Omb_Absyn_Evar>(c1), ev2 = Omb_Absyn_is<Omb_Absyn_Evar>(c2);
  if (ev2 && !ev1) {
    // Puts the variable first, so the cases below need to handle a lone Evar only on the left.
    Omb_Unify_unify_it(c2, c1, cvar, env);
    return;
  }
  if (ev1 && ev2) {
    unify_two_evars(static_cast<Omb_Absyn_Evar *>(c1), static_cast<Omb_Absyn_Evar *>(c2));
    return;
  }
  if (ev1) {
    bind_evar(static_cast<Omb_Absyn_Evar *>(c1), c1, c2, cvar, env);
    return;
  }
  if (Omb_Absyn_is<Omb_Absyn_Cvar>(c1) || Omb_Absyn_is<Omb_Absyn_Cvar>(c2)) {
    // The callback decides alone and a nonzero answer counts as success. It comes after the Evar
    // cases, so an open variable is bound to a constraint variable without asking it.
    if (cvar(env, c2, c1)) return;
    Omb_Unify_fail_because(Omb_lit("constraint variables could not be unified"));
  }
  // Has to precede the general rule for applications: effects are compared by inclusion in both
  // directions, not argument by argument.
  if (is_effect_app(c2, true) || is_effect_app(c1, true) || is_effect_app(c1, false) || is_effect_app(c2, false)) {
    if (!Omb_Unify_unify_effect(c1, c2)) Omb_Unify_fail_because(Omb_lit("effects don't unify"));
    return;
  }
  auto *a1 = Omb_Absyn_dyn<Omb_Absyn_AppType>(c1), *a2 = Omb_Absyn_dyn<Omb_Absyn_AppType>(c2);
  if (a1 && a2) {
    if (unify_aquals(c1, c2, cvar, env)) return;
    if (Omb_Tcutil_tycon_cmp(a2->con, a1->con) != 0) Omb_Unify_fail_because(Omb_lit("different type constructors"));
    Omb_Unify_unify_list(a2->args, a1->args, cvar, env);
    return;
  }
  // From here on both sides carry the same tag, which is what makes the casts in the switch valid.
  if (a1 || a2 || c1->tag != c2->tag) fail_plain();
  switch (c1->tag) {
    case Omb_Absyn_VarType::tag_value:
      // Identity decides, not the name, so two variables spelled alike can still differ.
      if (static_cast<Omb_Absyn_VarType *>(c1)->tv->identity != static_cast<Omb_Absyn_VarType *>(c2)->tv->identity)
        Omb_Unify_fail_because(Omb_lit("variable types are not the same"));
      return;
    case Omb_Absyn_PointerType::tag_value:
      if (!unify_pointers_or_differ(c1, c2, static_cast<Omb_Absyn_PointerType *>(c1),
                                    static_cast<Omb_Absyn_PointerType *>(c2), cvar, env))
        fail_plain();
      return;
    case Omb_Absyn_ArrayType::tag_value: {
      auto *x = static_cast<Omb_Absyn_ArrayType *>(c1), *y = static_cast<Omb_Absyn_ArrayType *>(c2);
      Omb_Unify_unify_it(x->elt_type, y->elt_type, cvar, env);
      Omb_Unify_unify_tqual(x->tq, x->elt_type, y->tq, y->elt_type);
      Omb_Unify_failure_reason = Omb_lit("not both zero terminated");
      with_reason(Omb_lit("not both zero terminated"),
                  [&] { Omb_Unify_unify_it(y->zero_term, x->zero_term, cvar, env); });
      // Sizes must both be absent or be provably the same constant; an array with a size does not
      // match one without.
      if (!Omb_Unify_unify_const_exp_opt(y->num_elts, x->num_elts))
        Omb_Unify_fail_because(Omb_lit("different array sizes"));
      return;
    }
    case Omb_Absyn_FnType::tag_value:
      unify_fn_types(static_cast<Omb_Absyn_FnType *>(c1), static_cast<Omb_Absyn_FnType *>(c2), cvar, env);
      return;
    case Omb_Absyn_AnonAggrType::tag_value:
      unify_fields(c1, c2, static_cast<Omb_Absyn_AnonAggrType *>(c1), static_cast<Omb_Absyn_AnonAggrType *>(c2), cvar,
                   env);
      return;
    case Omb_Absyn_TypedefType::tag_value: {
      auto *x = static_cast<Omb_Absyn_TypedefType *>(c1), *y = static_cast<Omb_Absyn_TypedefType *>(c2);
      // The declaration record itself is compared, so two typedefs with equal parameters but
      // separate declarations stay distinct.
      if (x->decl != y->decl) Omb_Unify_fail_because(Omb_lit("different abstract typedefs"));
      Omb_Unify_failure_reason = Omb_lit("type parameters to typedef differ");
      with_reason(Omb_lit("type parameters to typedef differ"),
                  [&] { Omb_Unify_unify_list(y->args, x->args, cvar, env); });
      return;
    }
    case Omb_Absyn_ValueofType::tag_value:
      if (!Omb_Evexp_same_uint_const_exp(static_cast<Omb_Absyn_ValueofType *>(c2)->e,
                                         static_cast<Omb_Absyn_ValueofType *>(c1)->e))
        Omb_Unify_fail_because(Omb_lit("cannot prove expressions are the same"));
      return;
    default: fail_plain();
  }
}

void Omb_Unify_unify_list(types_t l1, types_t l2, Omb_Unify_cvar_fn cvar, void *env) {
  // Elements are unified before the lengths are known to agree, so variables in the common prefix
  // may be bound even if the lists turn out unequal.
  for (; l1 && l2; l1 = l1->tl, l2 = l2->tl) Omb_Unify_unify_it(l1->hd, l2->hd, cvar, env);
  if (l1 != nullptr || l2 != nullptr) fail_plain();
}

void Omb_Unify_unify_tqual(tqual_t tq1, type_t t1, tqual_t tq2, type_t t2) {
  // A type printed as const must also be const in fact. The comparison below reads real_const
  // only, so a flag set for printing alone would go unnoticed.
  if (tq1.print_const && !tq1.real_const) Omb_Warn_impos2(Omb_lit("tq1 real_const not set."));
  if (tq2.print_const && !tq2.real_const) Omb_Warn_impos2(Omb_lit("tq2 real_const not set."));
  if (tq1.real_const != tq2.real_const || tq1.q_volatile != tq2.q_volatile || tq1.q_restrict != tq2.q_restrict) {
    Omb_Unify_ts_failure = {t1, t2};
    // Omb_Unify_explain_failure recognises this case by the exact text, so both literals must
    // change together.
    Omb_Unify_failure_reason = Omb_lit("qualifiers don't match");
    throw Omb_Unify_Unify();
  }
}

int Omb_Unify_unify_effect(type_t e1, type_t e2) {
  // Two effects are equal when each includes the other. Both directions are tried with flag 0
  // first, and only if that fails with flag 1, so what the second mode permits is not used where
  // the first suffices.
  type_t m1 = Omb_Tcutil_normalize_effect(e1), m2 = Omb_Tcutil_normalize_effect(e2);
  if (Omb_Tcutil_subset_effect(0, m1, m2) && Omb_Tcutil_subset_effect(0, m2, m1)) return 1;
  return Omb_Tcutil_subset_effect(1, m1, m2) && Omb_Tcutil_subset_effect(1, m2, m1);
}

int Omb_Unify_unify_const_exp_opt(exp_opt_t e1, exp_opt_t e2) {
  // Two absent expressions agree, while a width of 4 against no width does not.
  if (e1 == nullptr && e2 == nullptr) return 1;
  if (e1 == nullptr || e2 == nullptr) return 0;
  return Omb_Evexp_same_uint_const_exp(e1, e2);
}

int Omb_Unify_check_logical_equivalence(list_t<term_t> actuals, existassnfn_t f1, existassnfn_t f2) {
  // A missing clause stands for the true assertion, so it is equivalent to any clause that can be
  // proved outright.
  assn_t a1 = f1 == nullptr ? &Omb_AssnDef_true_assn : Omb_AssnDef_existassnfn2assn(f1, actuals);
  assn_t a2 = f2 == nullptr ? &Omb_AssnDef_true_assn : Omb_AssnDef_existassnfn2assn(f2, actuals);
  // Assertions are hash-consed: the same record follows from itself.
  if (a1 == a2) return 1;
  // Implication is needed both ways. The simple prover goes first in each direction, and the other
  // is called only when it gives up.
  bool one = Omb_AssnDef_simple_prove(a1, a2) || Omb_PrattProver_constraint_prove(a1, a2);
  return one && (Omb_AssnDef_simple_prove(a2, a1) || Omb_PrattProver_constraint_prove(a2, a1));
}

// Checks that ev may be bound to t, where env is the scope of ev. It raises if t contains ev or a
// type variable outside env, and it shrinks the scopes of other open variables in t so that they
// cannot bring in such a variable later.
void Omb_Unify_occurs(type_t ev, region_t r, list_t<tvar_t> env, type_t t) {
  t = Omb_Absyn_compress(t);
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value:
      for (auto l = static_cast<Omb_Absyn_AppType *>(t)->args; l; l = l->tl) Omb_Unify_occurs(ev, r, env, l->hd);
      return;
    case Omb_Absyn_TypedefType::tag_value:
      for (auto l = static_cast<Omb_Absyn_TypedefType *>(t)->args; l; l = l->tl) Omb_Unify_occurs(ev, r, env, l->hd);
      return;
    case Omb_Absyn_AnonAggrType::tag_value:
      for (auto l = static_cast<Omb_Absyn_AnonAggrType *>(t)->fields; l; l = l->tl)
        Omb_Unify_occurs(ev, r, env, l->hd->type);
      return;
    case Omb_Absyn_Evar::tag_value: {
      // Without this a variable could be bound to a type containing itself, and later walks over
      // that type would not end.
      if (t == ev) Omb_Unify_fail_because(Omb_lit("occurs check"));
      auto *c = static_cast<Omb_Absyn_Evar *>(t);
      if (c->ref != nullptr) Omb_Warn_impos2(Omb_lit("occurs check: constrained Evar in compressed type"));
      list_t<tvar_t> scope = Omb_check_null(c->tvars)->v;
      bool narrow = false;
      // The list is rebuilt only if something has to go. With scope {a, b} and env {a}, b is
      // dropped, since solving this variable to b later would carry b into the solution of ev.
      for (auto l = scope; l; l = l->tl) narrow = narrow || !tvar_in(env, l->hd);
      if (narrow) {
        list_t<tvar_t> kept = nullptr;
        for (auto l = scope; l; l = l->tl)
          if (tvar_in(env, l->hd)) kept = Omb_List_cons(l->hd, kept);
        c->tvars = Omb_Absyn_tvars_cell(kept);
      }
      return;
    }
    case Omb_Absyn_VarType::tag_value:
      if (!tvar_in(env, static_cast<Omb_Absyn_VarType *>(t)->tv))
        Omb_Unify_fail_because(Omb_lit("type variable would escape scope"));
      return;
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      Omb_Unify_occurs(ev, r, env, p->elt_type);
      Omb_Unify_occurs(ev, r, env, p->rgn);
      Omb_Unify_occurs(ev, r, env, p->nullable);
      Omb_Unify_occurs(ev, r, env, p->bounds);
      Omb_Unify_occurs(ev, r, env, p->zero_term);
      Omb_Unify_occurs(ev, r, env, p->autoreleased);
      return;
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(t);
      Omb_Unify_occurs(ev, r, env, a->elt_type);
      Omb_Unify_occurs(ev, r, env, a->zero_term);
      return;
    }
    case Omb_Absyn_FnType::tag_value: {
      const fn_info_t &i = static_cast<Omb_Absyn_FnType *>(t)->i;
      // Variables bound by the function type itself are legal inside it, so they join the scope
      // for its parts only; the extended list is allocated in r.
      list_t<tvar_t> inner = Omb_List_rappend(r, i.tvars, env);
      if (i.effect != nullptr) Omb_Unify_occurs(ev, r, inner, i.effect);
      Omb_Unify_occurs(ev, r, inner, i.ret_type);
      for (auto l = i.args; l; l = l->tl) Omb_Unify_occurs(ev, r, inner, l->hd->f2);
      if (i.vararg_info != nullptr) Omb_Unify_occurs(ev, r, inner, i.vararg_info->type);
      for (auto l = i.qual_bnd; l; l = l->tl) {
        Omb_Unify_occurs(ev, r, inner, l->hd->f0);
        Omb_Unify_occurs(ev, r, inner, l->hd->f1);
      }
      return;
    }
    default: return;  // constraint variables, valueof, typeof and declaration types
  }
}

// Answers 0 or 1 instead of raising. An exact kind wins over an upper bound, the smaller of two
// upper bounds wins over the larger, and an unknown gives way to the other side; the loser is
// linked to the winner.
int Omb_Unify_unify_kindbound(kindbound_t kb1, kindbound_t kb2) {
  kindbound_t b1 = Omb_Kinds_compress_kb(kb1), b2 = Omb_Kinds_compress_kb(kb2);
  auto link = [](kindbound_t from, kindbound_t to) {
    // Only an unknown or an upper bound can be linked; the callers below never pass an exact kind
    // as the first argument.
    auto *cell = Omb_new<Omb_Core_Opt<kindbound_t>>(to);
    if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Unknown_kb>(from))
      u->ref = cell;
    else
      static_cast<Omb_Absyn_Less_kb *>(from)->ref = cell;
  };
  if (auto *e1 = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(b1)) {
    if (auto *e2 = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(b2)) return e1->k == e2->k;
    if (auto *l2 = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(b2)) {
      // The exact kind must lie under the bound, otherwise linking would lose the restriction.
      if (!Omb_Kinds_kind_leq(e1->k, l2->upper)) return 0;
      link(b2, kb1);
      return 1;
    }
    link(b2, b1);
    return 1;
  }
  if (Omb_Absyn_is<Omb_Absyn_Unknown_kb>(b1)) {
    link(b1, b2);
    return 1;
  }
  auto *l1 = static_cast<Omb_Absyn_Less_kb *>(b1);
  // Swapping brings the exact kind to the front, where the first branch settles it without
  // swapping again.
  if (Omb_Absyn_is<Omb_Absyn_Eq_kb>(b2)) return Omb_Unify_unify_kindbound(kb2, kb1);
  if (auto *l2 = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(b2)) {
    // The tighter bound survives because it implies the looser one. If neither is under the other,
    // the bounds are refused, and no common smaller kind is looked for.
    if (Omb_Kinds_kind_leq(l2->upper, l1->upper)) {
      link(b1, kb2);
      return 1;
    }
    if (Omb_Kinds_kind_leq(l1->upper, l2->upper)) {
      link(b2, kb1);
      return 1;
    }
    return 0;
  }
  link(b2, b1);
  return 1;
}

// ---------------------------------------------------------------------------
// Entry points

int Omb_Unify_cvar_default(void *, type_t, type_t) { return 0; }

// Expects env to point to a list of constraints. It only queues an equality; nothing reaches the
// solver until the whole unification has succeeded.
int Omb_Unify_unify_cvar(void *env, type_t t1, type_t t2) {
  if (!Omb_Tcutil_is_cvar_type(t1) && !Omb_Tcutil_is_cvar_type(t2)) return 0;
  type_t f1 = Omb_Tcutil_ptrbnd_cvar_equivalent(t1), f2 = Omb_Tcutil_ptrbnd_cvar_equivalent(t2);
  if (f1 == nullptr || f2 == nullptr) return 0;
  auto *cs = static_cast<list_t<constraint_t> *>(env);
  *cs = Omb_List_cons(Omb_SolverIf_equality_constraint(f1, f2), *cs);
  return 1;
}

namespace {
// Omb_Unify_unify_c past its first question, apart so that the commonest
// answer does not pay for the frame and handler of the rest.
[[gnu::noinline]] int unify_c_rest(type_t t1, type_t t2, type_t c1, type_t c2, Omb_Unify_cvar_fn cvar, void *env) {
  // The result is negative if undecided; 0 and 1 are final, with the record already written.
  if (int r = decide_without_walk(t1, t2, c1, c2); r >= 0) return r;
  try {
    // Two different pointer types: the walk's first steps on them, and the
    // pointer rule answered rather than raised.
    auto *p1 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(c1), *p2 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(c2);
    if (p1 && p2 && c1 != c2) {
      Omb_Unify_ts_failure = {t1, t2};
      Omb_Unify_failure_reason = nullptr;
      return unify_pointers_or_differ(c1, c2, p1, p2, cvar, env);
    }
    // Gets the types as the caller passed them, not the compressed ones, so that the recorded pair
    // shows what the caller wrote.
    Omb_Unify_unify_it(t1, t2, cvar, env);
    return 1;
  } catch (const Omb_Unify_Unify &) {
    return 0;
  }
}
}  // namespace

int Omb_Unify_unify_c(type_t t1, type_t t2, Omb_Unify_cvar_fn cvar, void *env) {
  type_t c1 = Omb_Absyn_compress(t1), c2 = Omb_Absyn_compress(t2);
  // One representative (about 60% of the calls): the walk would record the
  // pair, compress both again and return. When compressing again only gives
  // back c1 once more, the record is all it does.
  if (c1 == c2 && compresses_to_itself(c1) && compressed_onto(t1) && compressed_onto(t2)) {
    Omb_Unify_ts_failure = {t1, t2};
    Omb_Unify_failure_reason = nullptr;
    return 1;
  }
  return unify_c_rest(t1, t2, c1, c2, cvar, env);
}

int Omb_Unify_unify(type_t t1, type_t t2) { return Omb_Unify_unify_c(t1, t2, Omb_Unify_cvar_default, nullptr); }

// Succeeds only if the types unify and the solver accepts every queued equality. A refusal midway
// leaves the earlier constraints added and the variables bound. The queue is built by prepending,
// so the solver sees the latest equality first.
int Omb_Unify_unify_and_constrain(seg_t loc, type_t t1, type_t t2) {
  list_t<constraint_t> cs = nullptr;
  if (!Omb_Unify_unify_c(t1, t2, Omb_Unify_unify_cvar, &cs)) return 0;
  for (; cs; cs = cs->tl)
    if (!Omb_SolverIf_add_constraint(loc, cs->hd)) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Explanation

void Omb_Unify_explain_failure() {
  // Stays silent once the error limit is reached.
  if (Omb_Warn_num_errors >= Omb_Warn_max_errors) return;
  Omb_fflush(Omb_stderr);
  string_t reason = Omb_Unify_failure_reason;
  // Differing qualifiers get the short form: the reason alone, without the two types.
  if (reason != nullptr && Omb_strcmp(reason, Omb_lit("qualifiers don't match")) == 0) {
    Omb_fprintf(Omb_stderr, Omb_lit("  (%s)\n"), Omb_String_pa(reason));
    return;
  }
  type_t t1 = Omb_Unify_ts_failure.f0, t2 = Omb_Unify_ts_failure.f1;
  string_t s1 = t1 == nullptr ? Omb_lit("<?>") : Omb_Absynpp_typ2string(t1);
  string_t s2 = t2 == nullptr ? Omb_lit("<?>") : Omb_Absynpp_typ2string(t2);
  int l1 = static_cast<int>(s1.size()), l2 = static_cast<int>(s2.size());
  Omb_fprintf(Omb_stderr, Omb_lit("  %s"), Omb_String_pa(s1));
  // Tracks the output column to break lines near 80, counting a tab as 8. For "int" and "unsigned
  // int" it goes from 5 to 6 after the space and 10 after "and ", then w is 22, so the text stays
  // on one line.
  int col = 2 + l1;
  if (col + 5 < 80) {
    Omb_fprintf(Omb_stderr, Omb_lit(" "));
    col += 1;
  } else {
    Omb_fprintf(Omb_stderr, Omb_lit("\n\t"));
    col = 8;
  }
  Omb_fprintf(Omb_stderr, Omb_lit("and "));
  col += 4;
  if (l2 + col > 79) {
    Omb_fprintf(Omb_stderr, Omb_lit("\n\t"));
    col = 8;
  }
  Omb_fprintf(Omb_stderr, Omb_lit("%s "), Omb_String_pa(s2));
  int w = col + l2;
  col = w + 1;
  if (w + 18 > 79) {
    Omb_fprintf(Omb_stderr, Omb_lit("\n\t"));
    col = 8;
  }
  Omb_fprintf(Omb_stderr, Omb_lit("are not compatible. "));
  col += 17;
  if (reason != nullptr) {
    // The reason moves to a new line when it would run past column 79; with 27 characters at
    // column 40 it reaches 67 and stays.
    if (static_cast<int>(Omb_strlen(reason)) + col > 79) Omb_fprintf(Omb_stderr, Omb_lit("\n\t"));
    Omb_fprintf(Omb_stderr, Omb_lit("(%s)"), Omb_String_pa(reason));
  }
  Omb_fprintf(Omb_stderr, Omb_lit("\n"));
  Omb_fflush(Omb_stderr);
}
