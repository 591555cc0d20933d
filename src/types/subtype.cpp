// Subtyping and coercibility: when a value of one type may stand where another is expected, and what the conversion costs at run time.
#include "subtype.h"

#include "assndef.h"
#include "atts.h"
#include "evexp.h"
#include "kinds.h"
#include "list.h"
#include "prattprover.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {

// These wrappers turn the int results of the C-style helpers into bool. The constrain flag matters
// to callers: pointer_subtype passes false, while the coercion paths pass true.
bool subset_effect(bool constrain, type_t e1, type_t e2) { return Omb_Tcutil_subset_effect(constrain, e1, e2) != 0; }
// The comparison is an ordering, so zero means the two lists agree.
bool same_effect_constraints(list_t<effconstr_t> l1, list_t<effconstr_t> l2) {
  return Omb_Tcutil_cmp_effect_constraints(l1, l2) == 0;
}
bool lte_const_exp(exp_t e1, exp_t e2) { return Omb_Evexp_lte_const_exp(e1, e2) != 0; }
bool same_uint_const_exp(exp_t e1, exp_t e2) { return Omb_Evexp_same_uint_const_exp(e1, e2) != 0; }

// Used as the cheap first test before the directional rules below: two types or qualifiers that
// unify need no further comparison.
bool unify(type_t a, type_t b) { return Omb_Unify_unify(a, b) != 0; }

// The shared failing answer. Returning it drops the constraints gathered so far in a comparison,
// so a caller may use an answer's cs only after checking that its kind is not Coerce_unknown.
const Omb_Subtype_answer no{Omb_Absyn_Coerce_unknown, nullptr};
// The silent flag is false here but has no effect, because Omb_Subtype_internal_coercible_c
// returns on Coerce_unknown before it looks at the flag.
const Omb_Subtype_cresult cno{Omb_Absyn_Coerce_unknown, nullptr, false};

bool is_cvar(type_t t) { return Omb_Tcutil_is_cvar_type(t) != 0; }

// Whether a pointer's bound b is (or is constrained to be) the one-element bound:
// it unifies with it, or, as a constraint variable, the equality with the thin
// constant is prepended to cs.
bool thin_bound(ptrbound_t b, list_t<constraint_t> *cs) {
  if (unify(b, Omb_Absyn_bounds_one())) return true;
  // A null equivalent means the bound cannot be expressed as a term for the solver, so no equality
  // with thin can be stated.
  type_t f = Omb_Tcutil_ptrbnd_cvar_equivalent(b);
  if (f == nullptr) return false;
  *cs = Omb_List_cons(Omb_SolverIf_equality_constraint(f, Omb_Absyn_thinconst()), *cs);
  // Success here is conditional: the equality is just recorded, and it holds once the outermost
  // caller has handed cs to the solver.
  return true;
}

// An alias-qualifier variable's parts: the variable and its bound.
struct qual_var {
  // as_qual_var stores v compressed but leaves bound as it finds it;
  // Omb_Subtype_alias_qual_subtype and Omb_Subtype_check_aqual_bounds compress a bound again on
  // entry.
  type_t v;
  type_t bound;
};
// Expects c to be compressed already. out is written only on success, so after a false result it
// still holds what the caller put there.
bool as_qual_var(type_t c, qual_var *out) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(c);
  if (a == nullptr || !Omb_Absyn_is<Omb_Absyn_AqualVarCon>(a->con) || a->args == nullptr) return false;
  // A variable application carries two arguments, the variable and its bound. A missing bound is a
  // malformed type and throws instead of being reported as "not a variable".
  if (a->args->tl == nullptr) throw Omb_Null_Exception();
  out->v = Omb_Absyn_compress(a->args->hd);
  out->bound = a->args->tl->hd;
  return true;
}
// The constant's qualifier code, or -1 when c is not a constant, which is why callers test for a
// result of at least 0.
int qual_const(type_t c) {
  auto *k = Omb_Absyn_app_con<Omb_Absyn_AqualsConstCon>(c);
  return k ? k->q : -1;
}
// The argument of aquals(x) with exactly one argument, or null.
type_t aquals_arg(type_t v) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(v);
  if (a == nullptr || !Omb_Absyn_is<Omb_Absyn_AqualsCon>(a->con) || a->args == nullptr || a->args->tl != nullptr)
    return nullptr;
  return a->args->hd;
}

// A function type's record with its type variables dropped.
type_t without_tvars(Omb_Absyn_FnType *f) {
  // The list is cleared on the new record, so f keeps its variables. function_subtype relies on
  // both results having no variables: its recursive call then takes the branch that compares the
  // signatures.
  auto *g = Omb_Absyn_mk<Omb_Absyn_FnType>(f->i);
  g->i.tvars = nullptr;
  return g;
}

// The second prover runs only when the simple one fails to establish the goal.
bool prove(assn_t hyp, assn_t goal) {
  return Omb_AssnDef_simple_prove(hyp, goal) || Omb_PrattProver_constraint_prove(hyp, goal);
}

// A missing clause stands for true: as a hypothesis it contributes nothing, and as a goal it asks
// for nothing.
assn_t instantiate(existassnfn_t f, list_t<term_t> args) {
  return f == nullptr ? &Omb_AssnDef_true_assn : Omb_AssnDef_existassnfn2assn(f, args);
}

// Declared early because the recursion is mutual: Omb_Subtype_subtype_impl dispatches to these
// two, and both call it back for their component types.
Omb_Subtype_answer function_subtype(Omb_Subtype_assume_t assume, Omb_Absyn_FnType *t1, Omb_Absyn_FnType *t2);
Omb_Subtype_answer pointer_subtype(Omb_Subtype_assume_t assume, type_t t1, type_t t2, Omb_Absyn_PointerType *p1,
                                   Omb_Absyn_PointerType *p2);

}  // namespace

// ---------------------------------------------------------------------------
// Coercion kinds and equivalence

coercion_kind_t Omb_Subtype_join_coercion(coercion_kind_t a, coercion_kind_t b) {
  // Combines the costs of two parts of one conversion. Unknown absorbs everything and none is
  // neutral: none with convert gives convert, and convert with a null check gives the null check.
  if (a == b) return a;
  if (a == Omb_Absyn_Coerce_unknown || b == Omb_Absyn_Coerce_unknown) return Omb_Absyn_Coerce_unknown;
  if (a == Omb_Absyn_Coerce_none) return b;
  if (b == Omb_Absyn_Coerce_none) return a;
  return Omb_Absyn_Coerce_null_check;  // a null check with a conversion
}

// Callback for Omb_Unify_unify_c, given two types to reconcile; env is the address of the caller's
// constraint list. Returning 1 accepts the pair on condition of the equality just recorded, and 0
// rejects it.
int Omb_Subtype_unify_cvar(void *env, type_t t1, type_t t2) {
  auto *cs = static_cast<list_t<constraint_t> *>(env);
  // At least one side must be a constraint variable; otherwise there is nothing for the solver to
  // decide.
  if (!is_cvar(t1) && !is_cvar(t2)) return 0;
  type_t f1 = Omb_Tcutil_ptrbnd_cvar_equivalent(t1);
  type_t f2 = Omb_Tcutil_ptrbnd_cvar_equivalent(t2);
  // The variable's partner also needs a form the solver can compare, or the equality could not be
  // written down.
  if (f1 == nullptr || f2 == nullptr) return 0;
  *cs = Omb_List_cons(Omb_SolverIf_equality_constraint(f1, f2), *cs);
  return 1;
}

// Yields either Coerce_none or unknown, so equivalence costs nothing at run time. A non-null cs
// means the types are equal only if the solver accepts those equalities.
Omb_Subtype_answer Omb_Subtype_force_equivalence(type_t t1, type_t t2) {
  list_t<constraint_t> cs = nullptr;
  if (Omb_Unify_unify_c(t1, t2, Omb_Subtype_unify_cvar, &cs)) return {Omb_Absyn_Coerce_none, cs};
  return no;
}

// Says whether two integer types may share storage behind a pointer. Only their sizes are
// compared, and non-integer types are refused even when identical, so callers pair this test with
// unify or an equivalence test.
bool Omb_Subtype_isomorphic(type_t t1, type_t t2) {
  auto *i1 = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(t1));
  auto *i2 = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(t2));
  if (i1 == nullptr || i2 == nullptr) return false;
  if (i1->size == i2->size) return true;
  auto int_or_long = [](size_of_t s) { return s == Omb_Absyn_Int_sz || s == Omb_Absyn_Long_sz; };
  // Int and long count as interchangeable even when their size codes differ.
  return int_or_long(i1->size) && int_or_long(i2->size);
}

// ---------------------------------------------------------------------------
// The flattened view of a type

Omb_Subtype_flat_t Omb_Subtype_flatten_type_f(Omb_Subtype_flatten_env *env, aggrfield_t f) {
  // Inside a parameterized aggregate the field type still mentions the declaration's variables, so
  // the actual arguments are substituted first. Anonymous aggregates have no such list and use the
  // type as it stands.
  type_t ft = env->has_inst ? Omb_Tcutil_rsubstitute(env->r, env->inst, f->type) : f->type;
  Omb_Subtype_flat_t res = Omb_Subtype_flatten_type(env->r, env->flatten, ft);
  // This flag is state shared across the calls for one aggregate, so fields must be processed in
  // declaration order.
  env->flatten = false;  // only the first field unfolds further
  // A field that yields one entry is listed under its own type and qualifier, replacing the
  // unqualified entry from the recursive call. This also means a first field that is a one-member
  // struct appears as that struct, not as its member. Longer results keep the inner fields'
  // qualifiers, and an empty result stays empty.
  if (res != nullptr && res->tl == nullptr)
    return Omb_List_rlist<Omb_Core_pair<tqual_t, type_t> *>(
        env->r, Omb_rnew<Omb_Core_pair<tqual_t, type_t>>(env->r, f->tq, ft));
  return res;
}

// Lists the components found at the start of a type, for prefix comparison. With a struct whose
// first field is itself a struct of int and char, and whose second field is a struct S, the result
// is int, char, S: the leading struct is opened and the later one is kept whole.
Omb_Subtype_flat_t Omb_Subtype_flatten_type(region_t r, bool flatten, type_t t) {
  auto single = [r, t]() {
    return Omb_List_rlist<Omb_Core_pair<tqual_t, type_t> *>(
        r, Omb_rnew<Omb_Core_pair<tqual_t, type_t>>(r, Omb_Absyn_empty_tqual(0), t));
  };
  if (!flatten) return single();
  type_t c = Omb_Absyn_compress(t);
  // Void has no components. In Omb_Subtype_ptrsubtype this empty list makes void a target that
  // other types satisfy without a comparison.
  if (Omb_Absyn_app_con<Omb_Absyn_VoidCon>(c)) return nullptr;
  Omb_Subtype_flatten_env env{r, nullptr, false, true};
  list_t<aggrfield_t> fields = nullptr;
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(c)) {
    // An aggregate whose declaration is not resolved, like the other cases that return single()
    // below, is treated as one opaque component.
    if (ac->info.tag != Omb_Absyn_KnownAggr_tag) return single();
    aggrdecl_t ad = ac->info.KnownAggr->v;
    // Unions have no sequential layout to compare, an undefined struct shows no fields, and
    // existential variables or effect constraints cannot be carried by a plain list of field
    // types.
    if (ad->kind == Omb_Absyn_UnionA || ad->impl == nullptr || ad->impl->exist_vars != nullptr ||
        ad->impl->effconstr != nullptr)
      return single();
    // Pairs the declared type variables with the actual arguments; the result is the substitution
    // applied to the field types.
    env.inst = Omb_List_rzip(r, r, ad->tvs, static_cast<Omb_Absyn_AppType *>(c)->args);
    env.has_inst = true;
    fields = ad->impl->fields;
  } else if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(c)) {
    if (aa->kind != Omb_Absyn_StructA) return single();
    fields = aa->fields;
  } else {
    return single();
  }
  Omb_Subtype_flat_t out = nullptr;
  // tail refers to the link where the next part belongs. A part may hold zero, one or several
  // entries, so the inner loop walks to its end before the next field is added, which keeps field
  // order.
  Omb_Subtype_flat_t *tail = &out;
  for (; fields; fields = fields->tl) {
    Omb_Subtype_flat_t part = Omb_Subtype_flatten_type_f(&env, fields->hd);
    *tail = part;
    while (*tail) tail = &(*tail)->tl;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Alias qualifiers

bool Omb_Subtype_alias_qual_subtype(aqualtype_t q1, aqualtype_t q2, int mode) {
  // Decides whether q1 may stand where q2 is expected. Mode 1 demands equal constants, mode 2
  // equal constants other than 3, and other modes allow the directional rule. For constants in
  // mode 3, 1 against 0 passes while 0 against 1 fails.
  type_t c1 = Omb_Absyn_compress(q1);
  type_t c2 = Omb_Absyn_compress(q2);
  int k1 = qual_const(c1), k2 = qual_const(c2);
  if (k1 >= 0 && k2 >= 0) {
    switch (mode) {
      case 1: return k1 == k2;
      case 2: return k1 == k2 && k1 != 3;
      default: return k1 == k2 || k2 == 3 || k2 == 0;  // all lie below aliasable and restricted
    }
  }
  qual_var v1{}, v2{};
  // From here at least one side is not a constant. The left one must be a variable, so a constant
  // on the left against a variable on the right is refused.
  if (!as_qual_var(c1, &v1)) return false;
  bool var2 = as_qual_var(c2, &v2);
  // An unresolved variable is judged by its bound. Against a constant the caller's mode is kept;
  // against another variable the mode is tightened, since two bounds in a subtype relation would
  // not show that the variables themselves are.
  if (Omb_Absyn_is<Omb_Absyn_Evar>(v1.v)) {
    if (k2 >= 0) return Omb_Subtype_alias_qual_subtype(v1.bound, c2, mode);
    if (var2 && Omb_Absyn_is<Omb_Absyn_Evar>(v2.v)) return Omb_Subtype_alias_qual_subtype(v1.bound, v2.bound, 1);
    if (var2 && Omb_Absyn_is<Omb_Absyn_VarType>(v2.v)) return Omb_Subtype_alias_qual_subtype(v1.bound, v2.bound, 2);
    return false;
  }
  if (auto *tv1 = Omb_Absyn_dyn<Omb_Absyn_VarType>(v1.v)) {
    if (k2 >= 0) return Omb_Subtype_alias_qual_subtype(v1.bound, c2, mode);
    if (var2 && Omb_Absyn_is<Omb_Absyn_Evar>(v2.v)) return Omb_Subtype_alias_qual_subtype(v1.bound, v2.bound, 2);
    // Two named type variables match only if they are the same variable; equal bounds are not
    // enough.
    if (var2)
      if (auto *tv2 = Omb_Absyn_dyn<Omb_Absyn_VarType>(v2.v)) return tv1->tv->identity == tv2->tv->identity;
    return false;
  }
  // The variable may instead be aquals(x). It then matches only aquals(y) where x and y compare
  // equal; the bounds play no part.
  if (type_t x = aquals_arg(v1.v)) {
    if (!var2) return false;
    type_t y = aquals_arg(v2.v);
    return y != nullptr && Omb_Tcutil_typecmp(x, y) == 0;
  }
  return false;
}

// Checks aq against a constant bound by replacing aq with its own bound until a constant is
// reached. A bound of 3 accepts every constant, and other bounds accept only themselves.
bool Omb_Subtype_check_aqual_bounds(list_t<Omb_Absyn_qualbnd_t> bnds, aqualtype_t aq, aqualtype_t bound) {
  type_t a = Omb_Absyn_compress(aq);
  type_t b = Omb_Absyn_compress(bound);
  int ka = qual_const(a), kb = qual_const(b);
  if (ka >= 0 && kb >= 0) return kb == 3 || kb == ka;
  // The bound of aquals(...) is not stored in the type, so it is looked up in bnds by structural
  // comparison. An entry that is missing means nothing is known, and the check fails.
  if (kb >= 0 && Omb_Absyn_app_con<Omb_Absyn_AqualsCon>(a)) {
    type_t found;
    try {
      found = Omb_List_assoc_cmp(Omb_Tcutil_typecmp, bnds, a);
    } catch (const Omb_Core_Not_found &) {
      return false;
    }
    return Omb_Subtype_check_aqual_bounds(bnds, found, b);
  }
  qual_var v{};
  if (kb >= 0 && as_qual_var(a, &v)) return Omb_Subtype_check_aqual_bounds(bnds, v.bound, b);
  // Reached when the bound is not a constant, or when aq is neither a constant, an aquals
  // application nor a variable. Callers must rule these out.
  Omb_Warn_impos2("check_aqual_bounds expects a constant bound; got ", aq, ",", bound);
}

// ---------------------------------------------------------------------------
// Subtyping

Omb_Subtype_answer Omb_Subtype_subtype_impl(Omb_Subtype_assume_t assume, type_t t1, type_t t2) {
  // The tests run from general to specific: unification, pairs already assumed, pointers, datatype
  // fields, functions, and finally plain equivalence for whatever is left.
  if (unify(t1, t2)) return {Omb_Absyn_Coerce_none, nullptr};
  // A pair on this list is already being compared further up the call chain. Taking it as true is
  // what lets the comparison of recursive structs end: pointer_subtype adds the pair before it
  // descends into the element types.
  for (Omb_Subtype_assume_t a = assume; a; a = a->tl)
    if (unify(t1, a->hd->f0) && unify(t2, a->hd->f1)) return {Omb_Absyn_Coerce_none, nullptr};
  type_t c1 = Omb_Absyn_compress(t1);
  type_t c2 = Omb_Absyn_compress(t2);
  auto *p1 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(c1);
  auto *p2 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(c2);
  if (p1 && p2) return pointer_subtype(assume, t1, t2, p1, p2);

  // A datatype field is its datatype, at the cost of a conversion.
  auto *fc = Omb_Absyn_app_con<Omb_Absyn_DatatypeFieldCon>(c1);
  auto *dc = Omb_Absyn_app_con<Omb_Absyn_DatatypeCon>(c2);
  if (fc && dc && fc->info.tag == Omb_Absyn_KnownDatatypefield_tag && dc->info.tag == Omb_Absyn_KnownDatatype_tag) {
    datatypedecl_t d1 = fc->info.KnownDatatypefield.tud;
    datatypedecl_t d2 = dc->info.KnownDatatype->v;
    // Distinct declaration objects may still describe the same datatype, so their qualified names
    // decide.
    if (d1 != d2 && Omb_Absyn_qvar_cmp(d1->name, d2->name) != 0) return no;
    types_t ts1 = static_cast<Omb_Absyn_AppType *>(c1)->args;
    types_t ts2 = static_cast<Omb_Absyn_AppType *>(c2)->args;
    // The loop below advances both lists but tests only ts1, so their lengths must agree first.
    if (Omb_List_length(ts1) != Omb_List_length(ts2)) return no;
    list_t<constraint_t> cs = nullptr;
    for (; ts1; ts1 = ts1->tl, ts2 = ts2->tl) {
      Omb_Subtype_answer a = Omb_Subtype_force_equivalence(ts1->hd, ts2->hd);
      if (a.kind != Omb_Absyn_Coerce_unknown) cs = Omb_List_append(cs, a.cs);
    }
    // The answer is Coerce_convert, not none, so Omb_Subtype_subtype rejects it, as does the
    // element comparison in pointer_subtype; the coercion path accepts it.
    return {Omb_Absyn_Coerce_convert, cs};
  }

  auto *f1 = Omb_Absyn_dyn<Omb_Absyn_FnType>(c1);
  auto *f2 = Omb_Absyn_dyn<Omb_Absyn_FnType>(c2);
  if (f1 && f2) return function_subtype(assume, f1, f2);
  // Types without a directional rule are related only if they are equivalent.
  return Omb_Subtype_force_equivalence(t1, t2);
}

namespace {

// Compares two pointer types under the rule that nothing may change at run time: success is
// reported as Coerce_none. Each attribute is first unified, and a mismatch is then tolerated only
// in the harmless direction. pointer_coercible is the looser counterpart that may pay for a
// conversion.
Omb_Subtype_answer pointer_subtype(Omb_Subtype_assume_t assume, type_t t1, type_t t2, Omb_Absyn_PointerType *p1,
                                   Omb_Absyn_PointerType *p2) {
  list_t<constraint_t> cs = nullptr;
  // Const may be gained on the way to t2 but not lost, or the source's elements could be written
  // through t2.
  if (p1->elt_tq.real_const && !p2->elt_tq.real_const) return no;
  // A nullable source cannot become a non-null target here, because there is no way to request a
  // null check in this relation.
  if (!unify(p1->nullable, p2->nullable) && Omb_Absyn_type2bool(false, p1->nullable) &&
      !Omb_Absyn_type2bool(false, p2->nullable))
    return no;
  // A reader of a zero-terminated target would scan for a terminator that this source does not
  // promise.
  if (!unify(p1->zero_term, p2->zero_term) && !Omb_Absyn_type2bool(false, p1->zero_term) &&
      Omb_Absyn_type2bool(false, p2->zero_term))
    return no;
  if (!unify(p1->autoreleased, p2->autoreleased) && !Omb_Absyn_type2bool(false, p1->autoreleased) &&
      Omb_Absyn_type2bool(false, p2->autoreleased))
    return no;
  // Regions may be related in either of two ways: as subtypes, or by the effect of the first being
  // contained in that of the second.
  if (!unify(p1->rgn, p2->rgn) && Omb_Subtype_subtype_impl(assume, p1->rgn, p2->rgn).kind == Omb_Absyn_Coerce_unknown &&
      !subset_effect(false, p1->rgn, p2->rgn))
    return no;
  if (!unify(p1->aqual, p2->aqual) && !Omb_Subtype_alias_qual_subtype(p1->aqual, p2->aqual, 3) &&
      Omb_Subtype_subtype_impl(assume, p1->aqual, p2->aqual).kind == Omb_Absyn_Coerce_unknown)
    return no;
  if (!unify(p1->bounds, p2->bounds)) {
    if (!is_cvar(p1->bounds) && !is_cvar(p2->bounds)) {
      // A null expression stands for a fat bound. Two fat bounds therefore agree, one fat and one
      // thin do not, and two thin ones are compared by size: a source of 10 elements satisfies a
      // target of 5, not the reverse.
      exp_opt_t b1 = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), p1->bounds);
      exp_opt_t b2 = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), p2->bounds);
      // t1 must promise at least as many elements as t2 asks for.
      bool ok = b1 == b2 || (b1 != nullptr && b2 != nullptr && lte_const_exp(b2, b1));
      if (!ok) return no;
    } else {
      // With an undecided bound the choice is left to the solver, and since no conversion is
      // available the two bounds must come out equal.
      type_t f1 = Omb_Tcutil_ptrbnd_cvar_equivalent(p1->bounds);
      type_t f2 = Omb_Tcutil_ptrbnd_cvar_equivalent(p2->bounds);
      if (f1 == nullptr || f2 == nullptr) return no;
      cs = Omb_List_cons(Omb_SolverIf_equality_constraint(f1, f2), cs);
    }
  }
  // Without a conversion, a writable view that is not zero-terminated must
  // ask for fewer elements than the source promises, so that the terminator
  // stays out of its reach; a fat one cannot.
  if (Omb_Absyn_type2bool(false, p1->zero_term) && !Omb_Absyn_type2bool(true, p2->zero_term) &&
      !p2->elt_tq.real_const && !is_cvar(p1->bounds) && !is_cvar(p2->bounds)) {
    // With a source of 10 elements, a target of 9 passes because 9 + 1 <= 10, while a target of 10
    // would reach the terminator and is refused.
    exp_opt_t b1 = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), p1->bounds);
    exp_opt_t b2 = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), p2->bounds);
    if (b1 == nullptr || b2 == nullptr || !lte_const_exp(Omb_Absyn_add_exp(b2, Omb_Absyn_uint_exp(1, 0), 0), b1))
      return no;
  }
  // Elements of matching integer size, and int against long, need no deeper comparison.
  if (Omb_Subtype_isomorphic(p1->elt_type, p2->elt_type)) return {Omb_Absyn_Coerce_none, cs};
  Omb_Subtype_answer eq = Omb_Subtype_force_equivalence(p1->elt_type, p2->elt_type);
  if (eq.kind != Omb_Absyn_Coerce_unknown) return {Omb_Absyn_Coerce_none, Omb_List_append(cs, eq.cs)};
  // Structural subtyping of elements is limited to one-element pointers. A longer struct and its
  // prefix differ in size, so stepping from one element to the next through the target type would
  // land in the wrong place.
  if (Omb_Tcutil_force_type2bool(false, p2->zero_term) || !thin_bound(p2->bounds, &cs)) return no;
  // Recorded before the descent, so that meeting the same two pointer types again inside the
  // elements succeeds at once.
  Omb_Subtype_assume_t deeper = Omb_List_cons(Omb_new<Omb_Core_pair<type_t, type_t>>(t1, t2), assume);
  Omb_Subtype_answer d = Omb_Subtype_ptrsubtype(deeper, p1->elt_type, p2->elt_type);
  // The element comparison must be free as well: converting a pointer does not rewrite the memory
  // it points to.
  if (d.kind != Omb_Absyn_Coerce_none) return no;
  return {Omb_Absyn_Coerce_none, Omb_List_append(cs, d.cs)};
}

// Says whether a function of type t1 may be called through type t2. What the caller supplies,
// parameters and preconditions, is compared from t2 to t1; what the function delivers, its result,
// effect and postconditions, from t1 to t2.
Omb_Subtype_answer function_subtype(Omb_Subtype_assume_t assume, Omb_Absyn_FnType *t1, Omb_Absyn_FnType *t2) {
  const fn_info_t &f1 = t1->i;
  const fn_info_t &f2 = t2->i;
  if (f1.tvars != nullptr || f2.tvars != nullptr) {
    // Compare modulo renaming: t2's variables become t1's.
    if (Omb_List_length(f1.tvars) != Omb_List_length(f2.tvars)) return no;
    Omb_Tcutil_inst_t inst = nullptr;
    // Variables are paired by position, and their kind bounds must unify. For example, with
    // variable a in t1 and b in t2, the substitution maps b to a, so a result of type b is then
    // compared as a.
    for (list_t<tvar_t> x = f1.tvars, y = f2.tvars; x; x = x->tl, y = y->tl) {
      if (!Omb_Unify_unify_kindbound(x->hd->kind, y->hd->kind)) return no;
      inst = Omb_List_cons(Omb_new<Omb_Core_pair<tvar_t, type_t>>(y->hd, Omb_Absyn_var_type(x->hd)), inst);
    }
    inst = Omb_List_imp_rev(inst);
    type_t g2 = Omb_Tcutil_rsubstitute(Omb_Core_heap_region, inst, without_tvars(t2));
    // Neither side has type variables now, so when this call comes back to function_subtype it
    // goes past this branch.
    return Omb_Subtype_subtype_impl(assume, without_tvars(t1), g2);
  }
  list_t<constraint_t> cs = nullptr;
  // The result is covariant: what t1 returns must be usable as what t2 promises.
  Omb_Subtype_answer r = Omb_Subtype_subtype_impl(assume, f1.ret_type, f2.ret_type);
  if (r.kind == Omb_Absyn_Coerce_unknown) return no;
  cs = Omb_List_append(cs, r.cs);

  if (Omb_List_length(f1.args) != Omb_List_length(f2.args)) return no;
  for (list_t<Omb_Absyn_funarg_t> a1 = f1.args, a2 = f2.args; a1; a1 = a1->tl, a2 = a2->tl) {
    // If t2 accepts a const argument, t1 must promise not to write to it either.
    if (a2->hd->f1.real_const && !a1->hd->f1.real_const) return no;
    // Parameters are contravariant and compared without the assumptions.
    Omb_Subtype_answer p = Omb_Subtype_subtype_impl(nullptr, a2->hd->f2, a1->hd->f2);
    if (p.kind == Omb_Absyn_Coerce_unknown) return no;
    cs = Omb_List_append(cs, p.cs);
  }
  if (f1.c_varargs != f2.c_varargs) return no;
  if ((f1.vararg_info == nullptr) != (f2.vararg_info == nullptr)) return no;
  if (f1.vararg_info != nullptr) {
    if (f2.vararg_info->tq.real_const && !f1.vararg_info->tq.real_const) return no;
    // Variadic arguments are contravariant like the named ones, but this comparison does keep the
    // assumptions.
    Omb_Subtype_answer v = Omb_Subtype_subtype_impl(assume, f2.vararg_info->type, f1.vararg_info->type);
    if (v.kind == Omb_Absyn_Coerce_unknown) return no;
    cs = Omb_List_append(cs, v.cs);
  }
  // An absent effect leaves nothing to compare, so the answer is a refusal, even when both are
  // missing.
  if (f1.effect == nullptr || f2.effect == nullptr) return no;
  // A caller going through t2 knows only t2's effect, so t1 must not touch more than that.
  if (!subset_effect(false, f1.effect, f2.effect)) return no;
  if (!same_effect_constraints(f1.effconstr, f2.effconstr)) return no;
  if (!Omb_Atts_sub_attributes(f1.attributes, f2.attributes)) return no;

  // The clauses: t2's promises must be implied by t1's. The logic variables
  // are made only when a clause is compared.
  if (f1.checks_assn || f1.requires_assn || f2.ensures_assn || f2.throws_assn) {
    // The list starts with a variable for the memory, followed by one per parameter of t1. Both
    // sides of a proof are instantiated with the same list, so that they speak about the same
    // values.
    list_t<term_t> args = nullptr;
    for (list_t<vardecl_t> v = f1.arg_vardecls; v; v = v->tl)
      args = Omb_List_cons(v->hd ? Omb_AssnDef_fresh_var(v->hd, v->hd->type) : Omb_AssnDef_fresh_var(nullptr, nullptr),
                           args);
    args = Omb_List_cons(Omb_AssnDef_fresh_var(nullptr, nullptr), Omb_List_imp_rev(args));
    // Preconditions run from t2 to t1: a caller establishes what t2 demands, and that must cover
    // t1's demand. If t2 requires x > 5 and t1 requires x > 0, the proof goes through; swapped, it
    // does not.
    if (f1.checks_assn && !prove(instantiate(f2.checks_assn, args), instantiate(f1.checks_assn, args))) return no;
    if (f1.requires_assn && !prove(instantiate(f2.requires_assn, args), instantiate(f1.requires_assn, args))) return no;
    if (f2.ensures_assn) {
      // Binding makes the return-value declaration only for a type with an
      // @ensures or @throws clause; a t1 without one promises nothing of its
      // value, so t2's declaration stands for it.
      vardecl_t rv = f1.return_value != nullptr ? f1.return_value : f2.return_value;
      if (rv == nullptr) throw Omb_Null_Exception();
      // An @ensures clause takes the return value and one more memory ahead of the shared
      // arguments. Postconditions run the other way from preconditions: t1's clause is the
      // hypothesis and t2's the goal.
      list_t<term_t> eargs = Omb_List_cons(Omb_AssnDef_fresh_var(rv, rv->type),
                                           Omb_List_cons(Omb_AssnDef_fresh_var(nullptr, nullptr), args));
      if (!prove(instantiate(f1.ensures_assn, eargs), instantiate(f2.ensures_assn, eargs))) return no;
    }
    if (f2.throws_assn) {
      // A @throws clause is over the memory at the throw and the memory on
      // entry, then the parameters: one memory more than the arguments above.
      list_t<term_t> targs = Omb_List_cons(Omb_AssnDef_fresh_var(nullptr, nullptr), args);
      if (!prove(instantiate(f1.throws_assn, targs), instantiate(f2.throws_assn, targs))) return no;
    }
  }
  return {Omb_Absyn_Coerce_none, cs};
}

}  // namespace

// Compares what two pointers point to, component by component. An empty list for t2, as for void,
// succeeds with no cost and no constraints. The kind may be Coerce_convert; pointer_subtype
// refuses that and pointer_coercible allows it.
Omb_Subtype_answer Omb_Subtype_ptrsubtype(Omb_Subtype_assume_t assume, type_t t1, type_t t2) {
  Omb_Subtype_flat_t l1 = Omb_Subtype_flatten_type(Omb_Core_heap_region, true, t1);
  Omb_Subtype_flat_t l2 = Omb_Subtype_flatten_type(Omb_Core_heap_region, true, t2);
  coercion_kind_t k = Omb_Absyn_Coerce_none;
  list_t<constraint_t> cs = nullptr;
  // Extra components of t1 are ignored: a longer struct is a subtype of its prefix.
  for (; l2; l2 = l2->tl, l1 = l1->tl) {
    // t2 expects a component beyond the end of t1.
    if (l1 == nullptr) return no;
    tqual_t tq1 = l1->hd->f0, tq2 = l2->hd->f0;
    type_t c1 = l1->hd->f1, c2 = l2->hd->f1;
    if (tq1.real_const && !tq2.real_const) return no;
    if (unify(c1, c2) || Omb_Subtype_isomorphic(c1, c2)) continue;
    // Subtyping is enough when t2 cannot write the component, or when its kind passes the test
    // against Omb_Kinds_ak. Otherwise the types must be equivalent, because a c2 stored through
    // the target would later be read from the source as a c1.
    Omb_Subtype_answer a = tq2.real_const || Omb_Kinds_kind_leq(Omb_Kinds_ak, Omb_Tcutil_type_kind(c2))
                               ? Omb_Subtype_subtype_impl(assume, c1, c2)
                               : Omb_Subtype_force_equivalence(c1, c2);
    k = Omb_Subtype_join_coercion(a.kind, k);
    if (k == Omb_Absyn_Coerce_unknown) return no;
    cs = Omb_List_append(cs, a.cs);
  }
  return {k, cs};
}

// Accepts only a free conversion, then submits its constraints. The relation holds just when the
// solver takes them all, and submission stops at the first one it refuses.
bool Omb_Subtype_subtype(seg_t loc, Omb_Subtype_assume_t assume, type_t t1, type_t t2) {
  Omb_Subtype_answer a = Omb_Subtype_subtype_impl(assume, t1, t2);
  if (a.kind != Omb_Absyn_Coerce_none) return false;
  for (list_t<constraint_t> c = a.cs; c; c = c->tl)
    if (!Omb_SolverIf_add_constraint(loc, c->hd)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Coercibility

namespace {

// Decides whether pointer t1 converts to t2 and gathers the cost in k, the conditions in cs and
// the need for a warning in silent. Differences that cannot be settled here are handed to gen with
// a code: 7 for alias qualifiers, 5 for zero termination, 6 for bounds. gen either adds
// constraints or refuses.
Omb_Subtype_cresult pointer_coercible(type_t t1, type_t t2, Omb_Absyn_PointerType *p1, Omb_Absyn_PointerType *p2,
                                      Omb_Subtype_gen_t gen, bool allow_null_check) {
  coercion_kind_t k = Omb_Absyn_Coerce_none;
  list_t<constraint_t> cs = nullptr;
  bool silent = true;
  // Unlike in pointer_subtype, losing nullability is possible, at the price of a run-time check
  // that the caller must have allowed.
  if (!unify(p1->nullable, p2->nullable) && Omb_Tcutil_force_type2bool(false, p1->nullable) &&
      !Omb_Tcutil_force_type2bool(false, p2->nullable)) {
    k = Omb_Absyn_Coerce_null_check;
    if (!allow_null_check) return cno;
  }
  if (!p2->elt_tq.real_const && p1->elt_tq.real_const) return cno;
  if (!unify(p1->rgn, p2->rgn) && !subset_effect(true, p1->rgn, p2->rgn)) return cno;
  // Both generators in this file answer only code 6, so with them an unresolved qualifier mismatch
  // ends in refusal; the same goes for code 5 below.
  if (!unify(p1->aqual, p2->aqual) && !Omb_Subtype_alias_qual_subtype(p1->aqual, p2->aqual, 3) && !gen(&cs, 7, t1, t2))
    return cno;
  if (!unify(p1->autoreleased, p2->autoreleased) && !Omb_Absyn_type2bool(false, p2->autoreleased)) return cno;
  if (!unify(p1->zero_term, p2->zero_term) && Omb_Absyn_type2bool(true, p2->zero_term) && !gen(&cs, 5, t1, t2))
    return cno;
  if (!unify(p1->bounds, p2->bounds)) {
    if (!is_cvar(p1->bounds) && !is_cvar(p2->bounds)) {
      exp_opt_t b1 = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), p1->bounds);
      exp_opt_t b2 = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), p2->bounds);
      // Two thin bounds must still fit: 3 elements cannot become 5. When one side is fat the sizes
      // are not compared, and the conversion has to bridge the difference.
      if (b1 != nullptr && b2 != nullptr && !lte_const_exp(b2, b1)) return cno;
      if (b1 == nullptr && b2 != nullptr) silent = false;  // fat to thin deserves a warning
    } else if (!gen(&cs, 6, t1, t2)) {
      return cno;
    }
    // Differing bounds cost a conversion. If a null check is already due, the join keeps the null
    // check.
    k = Omb_Subtype_join_coercion(k, Omb_Absyn_Coerce_convert);
  }
  // A zero-terminated array seen through a writable pointer that is not
  // zero-terminated keeps its terminator out of reach: a thin target asks
  // for fewer elements than the source promises, and a fat one is converted,
  // which drops the terminator from its bound.
  if (Omb_Absyn_type2bool(false, p1->zero_term) && !Omb_Absyn_type2bool(true, p2->zero_term) &&
      !p2->elt_tq.real_const && !is_cvar(p1->bounds) && !is_cvar(p2->bounds)) {
    exp_opt_t b1 = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), p1->bounds);
    exp_opt_t b2 = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), p2->bounds);
    if (b1 != nullptr && b2 != nullptr && !lte_const_exp(Omb_Absyn_add_exp(b2, Omb_Absyn_uint_exp(1, 0), 0), b1))
      return cno;
    // Two fat bounds may have unified above, leaving k without a conversion, so it is requested
    // here.
    if (b1 == nullptr && b2 == nullptr) k = Omb_Subtype_join_coercion(k, Omb_Absyn_Coerce_convert);
  }
  if (Omb_Subtype_isomorphic(p1->elt_type, p2->elt_type) || unify(p1->elt_type, p2->elt_type)) return {k, cs, silent};
  Omb_Subtype_answer eq = Omb_Subtype_force_equivalence(p1->elt_type, p2->elt_type);
  if (eq.kind != Omb_Absyn_Coerce_unknown) return {k, Omb_List_append(cs, eq.cs), silent};
  // Bytes of plain bits may be seen as characters. Void holds no pointers as a
  // type, but the object behind a void pointer may hold anything, pointers
  // too, and characters written over them would forge them.
  if (Omb_Tcutil_is_bits_only_type(p1->elt_type) && !Omb_Tcutil_is_void_type(p1->elt_type) &&
      Omb_Tcutil_is_char_type(p2->elt_type) && !Omb_Tcutil_force_type2bool(false, p2->zero_term))
    return {k, cs, silent};
  // The same one-element restriction as in pointer_subtype. No assumptions are passed, since this
  // is the start of a comparison, and the result costs at least a conversion even if the elements
  // match for free.
  if (!Omb_Tcutil_force_type2bool(false, p2->zero_term) && thin_bound(p2->bounds, &cs)) {
    Omb_Subtype_answer d = Omb_Subtype_ptrsubtype(nullptr, p1->elt_type, p2->elt_type);
    if (d.kind != Omb_Absyn_Coerce_unknown)
      return {Omb_Subtype_join_coercion(k, Omb_Absyn_Coerce_convert), Omb_List_append(cs, d.cs), silent};
  }
  return cno;
}

}  // namespace

// Finds the cost and the conditions of converting t1 to t2 without submitting anything to the
// solver. The order of the cases matters: void and the integer targets are examined before the
// pointer rule, and equivalence is the fallback.
Omb_Subtype_cresult Omb_Subtype_constraint_subtype(type_t t1, type_t t2, Omb_Subtype_gen_t gen, bool allow_null_check) {
  const Omb_Subtype_cresult ok{Omb_Absyn_Coerce_none, nullptr, true};
  if (unify(t1, t2)) return ok;
  type_t c1 = Omb_Absyn_compress(t1);
  type_t c2 = Omb_Absyn_compress(t2);
  // A void target accepts a value of any type, since the value is not used.
  if (Omb_Absyn_app_con<Omb_Absyn_VoidCon>(c2)) return ok;

  if (auto *i2 = Omb_Absyn_app_con<Omb_Absyn_IntCon>(c2);
      i2 && (i2->size == Omb_Absyn_Int_sz || i2->size == Omb_Absyn_Long_sz)) {
    // A boxed value may become an int or long, but it is marked as not silent so that a warning
    // can be given.
    if (Omb_Tcutil_type_kind(c1)->kind == Omb_Absyn_BoxKind) return {Omb_Absyn_Coerce_convert, nullptr, false};
    ptrbound_t b = Omb_Tcutil_get_pointer_bounds(c1);
    if (b != nullptr && is_cvar(b)) {
      // A pointer whose bound is still undecided can become an integer only as a thin pointer, so
      // that choice is imposed on the solver. Pointers with a decided bound go on to the later
      // cases.
      constraint_t c = Omb_SolverIf_equality_constraint(Omb_Tcutil_ptrbnd_cvar_equivalent(b), Omb_Absyn_thinconst());
      return {Omb_Absyn_Coerce_convert, Omb_List_list<constraint_t>(c), false};
    }
  }

  auto *p1 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(c1);
  auto *p2 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(c2);
  if (p1 && p2) return pointer_coercible(t1, t2, p1, p2, gen, allow_null_check);

  // Numbers convert to arithmetic types at no recorded cost. Whether precision is lost is examined
  // later, and only for answers that are not silent.
  if (Omb_Absyn_app_con<Omb_Absyn_IntCon>(c1) || Omb_Absyn_app_con<Omb_Absyn_FloatCon>(c1))
    return Omb_Tcutil_is_strict_arithmetic_type(c2) ? ok : cno;

  auto *h1 = Omb_Absyn_app_con<Omb_Absyn_RgnHandleCon>(c1);
  auto *h2 = Omb_Absyn_app_con<Omb_Absyn_RgnHandleCon>(c2);
  if (h1 && h2) {
    types_t a1 = static_cast<Omb_Absyn_AppType *>(c1)->args;
    types_t a2 = static_cast<Omb_Absyn_AppType *>(c2)->args;
    // A handle may serve for another region if its effect is contained in the other's. On failure
    // control falls to the equivalence test at the end.
    if (a1 && a2 && subset_effect(true, a1->hd, a2->hd)) return ok;
  } else if (auto *e1 = Omb_Absyn_app_con<Omb_Absyn_EnumCon>(c1); e1 && e1->decl != nullptr) {
    // An enumeration fits one that lists at most as many constants, and any number.
    auto *e2 = Omb_Absyn_app_con<Omb_Absyn_EnumCon>(c2);
    if (e2 && e2->decl != nullptr && e1->decl->fields != nullptr && e2->decl->fields != nullptr &&
        Omb_List_length(e2->decl->fields->v) <= Omb_List_length(e1->decl->fields->v))
      return ok;
    return Omb_Tcutil_is_strict_arithmetic_type(c2) ? ok : cno;
  } else {
    auto *a1 = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(c1);
    auto *a2 = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(c2);
    if (a1 && a2) {
      // Arrays are compared as whole values, so termination must agree and both lengths must be
      // known, equal constants. Elements must be equivalent, and const may not be dropped.
      if (!unify(a1->zero_term, a2->zero_term)) return cno;
      if (a1->num_elts == nullptr || a2->num_elts == nullptr || !same_uint_const_exp(a1->num_elts, a2->num_elts))
        return cno;
      Omb_Subtype_answer eq = Omb_Subtype_force_equivalence(a1->elt_type, a2->elt_type);
      if (eq.kind == Omb_Absyn_Coerce_unknown) return cno;
      if (a1->tq.real_const && !a2->tq.real_const) return cno;
      return {Omb_Absyn_Coerce_none, eq.cs, true};
    }
  }
  Omb_Subtype_answer eq = Omb_Subtype_force_equivalence(t1, t2);
  return {eq.kind, eq.cs, true};
}

// Common path of the coercion entry points: find the answer, submit its constraints, then warn.
// Warnings come last so that a conversion the solver refuses is reported as Coerce_unknown alone.
// The returned kind tells the caller what the conversion costs.
coercion_kind_t Omb_Subtype_internal_coercible_c(seg_t loc, bool warn, type_t t1, type_t t2, Omb_Subtype_gen_t gen,
                                                 bool allow_null_check) {
  Omb_Subtype_cresult r = Omb_Subtype_constraint_subtype(t1, t2, gen, allow_null_check);
  if (r.kind == Omb_Absyn_Coerce_unknown) return Omb_Absyn_Coerce_unknown;
  for (list_t<constraint_t> c = r.cs; c; c = c->tl)
    if (!Omb_SolverIf_add_constraint(loc, c->hd)) return Omb_Absyn_Coerce_unknown;
  if (!r.silent && warn) {
    // Between two arithmetic types a warning is given only if precision may be lost; other pairs
    // that are not silent are reported as implicit casts.
    if (!Omb_Tcutil_is_arithmetic_type(t1) || !Omb_Tcutil_is_arithmetic_type(t2))
      Omb_Warn_warn2(loc, "implicit cast from ", t1, " to ", t2);
    else if (Omb_Tcutil_will_lose_precision(t1, t2))
      Omb_Warn_warn2(loc, "integral size mismatch; ", t1, " -> ", t2, " conversion supplied");
  }
  return r.kind;
}

// The permissive form: null checks are allowed, and an undecided bound is constrained only as far
// as the conversion needs.
coercion_kind_t Omb_Subtype_coercible(seg_t loc, type_t t1, type_t t2) {
  return Omb_Subtype_internal_coercible_c(loc, false, t1, t2, Omb_Subtype_gen_default_constraint, true);
}

coercion_kind_t Omb_Subtype_coercible_warn(seg_t loc, type_t t1, type_t t2) {
  return Omb_Subtype_internal_coercible_c(loc, true, t1, t2, Omb_Subtype_gen_default_constraint, true);
}

// The strict form: no null check is allowed, and an undecided bound must equal its counterpart.
// Other conversions found by Omb_Subtype_constraint_subtype remain possible.
coercion_kind_t Omb_Subtype_coercible_exact(seg_t loc, type_t t1, type_t t2) {
  return Omb_Subtype_internal_coercible_c(loc, false, t1, t2, Omb_Subtype_gen_equality_constraint, false);
}

namespace {
// Both types as pointers; anything else is a broken contract of the caller.
std::pair<Omb_Absyn_PointerType *, Omb_Absyn_PointerType *> gen_pointers(type_t t1, type_t t2) {
  auto *p1 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t1));
  auto *p2 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t2));
  if (p1 == nullptr || p2 == nullptr) Omb_Warn_impos(Omb_lit("Non pointer type in gen constraint"));
  return {p1, p2};
}
}  // namespace

// Constrains undecided bounds as weakly as a conversion permits. Returning true without adding to
// cs means the difference is acceptable as it stands.
bool Omb_Subtype_gen_default_constraint(list_t<constraint_t> *cs, int code, type_t t1, type_t t2) {
  if (code != 6) return false;
  auto [p1, p2] = gen_pointers(t1, t2);
  type_t b1 = Omb_Absyn_compress(p1->bounds);
  type_t b2 = Omb_Absyn_compress(p2->bounds);
  // If both bounds are decided there is nothing left to choose, and the request is refused.
  if (!is_cvar(b1) && !is_cvar(b2)) return false;
  type_t f1 = Omb_Tcutil_ptrbnd_cvar_equivalent(b1);
  type_t f2 = Omb_Tcutil_ptrbnd_cvar_equivalent(b2);
  type_t thin = Omb_Absyn_thinconst();
  // A fat target needs bounds information from its source, hence the implication. A target known
  // to be thin adds nothing, nor does a thin source that is zero-terminated. If the target has no
  // equivalent for the solver, the undecided source is made fat.
  if (f1 != nullptr && f2 != nullptr && f2 != thin && !(f1 == thin && Omb_Absyn_type2bool(false, p1->zero_term))) {
    // When the target becomes fat, the source must be the same bound.
    *cs = Omb_List_cons(Omb_SolverIf_implication_constraint(Omb_SolverIf_cmpeq_constraint(f2, Omb_Absyn_fatconst()),
                                                            Omb_SolverIf_equality_constraint(f1, f2)),
                        *cs);
  } else if (f2 == nullptr) {
    *cs = Omb_List_cons(Omb_SolverIf_equality_constraint(f1, Omb_Absyn_fatconst()), *cs);
  }
  return true;
}

// Unlike the default generator, this leaves no room for a change of representation: the bounds
// must come out the same, and a bound without an equivalent for the solver is a refusal.
bool Omb_Subtype_gen_equality_constraint(list_t<constraint_t> *cs, int code, type_t t1, type_t t2) {
  if (code != 6) return false;
  auto [p1, p2] = gen_pointers(t1, t2);
  type_t f1 = Omb_Tcutil_ptrbnd_cvar_equivalent(p1->bounds);
  type_t f2 = Omb_Tcutil_ptrbnd_cvar_equivalent(p2->bounds);
  if (f1 == nullptr || f2 == nullptr) return false;
  *cs = Omb_List_cons(Omb_SolverIf_equality_constraint(f1, f2), *cs);
  return true;
}
