// Expression checking, compound values: compound literals, array initialisers and comprehensions, struct and union expressions, anonymous structs and tuples, and datatype constructors.
#include "tcexp_parts.h"

#include "absynpp.h"
#include "atts.h"
#include "dict.h"
#include "evexp.h"
#include "kinds.h"
#include "list.h"
#include "tctyp.h"
#include "tcutil.h"
#include "unify.h"

namespace {

// Whether e takes the address of the variable vd anywhere.
bool takes_address_of(exp_t e, vardecl_t vd) {
  // The visitor hands its callbacks a plain pointer, so the variable sought and the result travel
  // together in this record.
  struct Search {
    vardecl_t vd;
    bool found;
  } search{vd, false};
  Omb_Absyn_visit_exp(
      [](void *p, exp_t x) {
        auto *s = static_cast<Search *>(p);
        // Casts between the address operator and the variable are peeled off, so the address of a
        // cast of vd counts too. Variables are compared by declaration, not by name, so an inner
        // variable of the same name does not match.
        if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Address_e>(x->r)) {
          exp_t operand = a->e;
          while (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(operand->r)) operand = c->e;
          if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(operand->r))
            if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Local_b>(v->b); l != nullptr && l->vd == s->vd) s->found = true;
        }
        // Returning false once the variable is found keeps the visitor from going deeper. The
        // statement callback returns true, so statements nested in the expression are searched as
        // well.
        return !s->found;
      },
      [](void *, stmt_t) { return true; }, &search, e);
  return search.found;
}

opt_t<list_t<tvar_t>> scope_of(Tenv *te) { return Omb_Tcenv_lookup_opt_type_vars(te); }

// The bound of a comprehension, checked; inside a new expression, a bound of
// type tag_t<T> stands for the value of T, so that the array's size is known.
exp_t tc_bound(Tenv *te, exp_t bound) {
  Omb_Tcexp_tcExp(te, nullptr, bound);
  type_t bt = Omb_Absyn_compress(Omb_check_null(bound->topt));
  if (Omb_Absyn_app_con<Omb_Absyn_TagCon>(bt) != nullptr && static_cast<Omb_Absyn_AppType *>(bt)->args != nullptr) {
    // Status 2 means inside a new expression; tcAggregate moves status 1 to 2 before it checks its
    // fields. Under any other status the tag expression itself serves as the bound.
    if (Omb_Tcenv_new_status(te) != 2) return bound;
    type_t tag_arg = static_cast<Omb_Absyn_AppType *>(bt)->args->hd;
    exp_t v =
        Omb_Absyn_cast_exp(Omb_Absyn_uint_type, Omb_Absyn_valueof_exp(tag_arg, 0), false, Omb_Absyn_Coerce_none, 0);
    // The replacement keeps the tag type of the original expression, although it is built as a
    // cast to unsigned int. Callers must go on with the returned expression, since the one passed
    // in is not changed.
    v->topt = bound->topt;
    return v;
  }
  // A failed coercion is reported but the bound is still returned, so callers can build an array
  // type and go on checking.
  if (!Omb_Tcutil_coerce_uint_type(bound))
    Omb_Warn_err2(bound->loc, "expecting unsigned int, found ", Omb_Warn_typeopt_wa(bound->topt));
  return bound;
}

// These two supply the defaults for a context that is neither pointer nor array: no qualifiers,
// and not zero-terminated.
tqual_t tq_or_empty(opt_t<tqual_t> tq) { return tq != nullptr ? tq->v : Omb_Absyn_empty_tqual(0); }
type_t zt_or_false(opt_t<type_t> zt) { return zt != nullptr ? zt->v : Omb_Absyn_false_type; }

// Attributes are compared by value, with 0 meaning equal, so any no_throw attribute in the list
// counts.
bool has_no_throw(attributes_t atts) {
  for (; atts; atts = atts->tl)
    if (Omb_Atts_attribute_cmp(atts->hd, &Omb_Atts_No_throw_att_val) == 0) return true;
  return false;
}

// The declaration of a known aggregate type, or NULL.
aggrdecl_t known_aggrdecl(type_t t) {
  auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t);
  if (ac == nullptr || ac->info.tag != Omb_Absyn_KnownAggr_tag) return nullptr;
  return ac->info.KnownAggr->v;
}

// Pairs every type variable with a fresh unification variable of its kind, in order.
Omb_Tcutil_inst_t fresh_inst(Tenv *te, list_t<tvar_t> tvs) {
  // The list is built back to front and then reversed. The order matters, because the types taken
  // from it become arguments that are matched to type variables by position.
  Omb_Tcutil_InstEnv ienv{Omb_Tcenv_lookup_type_vars(te), Omb_Core_heap_region};
  Omb_Tcutil_inst_t inst = nullptr;
  for (; tvs; tvs = tvs->tl) inst = Omb_List_cons(Omb_Tcutil_r_make_inst_var(&ienv, tvs->hd), inst);
  return Omb_List_imp_rev(inst);
}

// Takes the type half of each pair in the same order, so the n-th type belongs to the n-th
// variable.
types_t inst_types(Omb_Tcutil_inst_t inst) {
  types_t ts = nullptr;
  for (; inst; inst = inst->tl) ts = Omb_List_cons(inst->hd->f1, ts);
  return Omb_List_imp_rev(ts);
}

// The effect constraints of an aggregate's implementation, under inst, at loc.
void check_aggr_effects(Tenv *te, seg_t loc, Omb_Tcutil_inst_t inst, list_t<effconstr_t> ecs) {
  // Subset constraints are settled one by one in the loop, while the single ones are collected and
  // handed to the environment together at the end.
  list_t<effconstr_t> singles = nullptr;
  for (list_t<effconstr_t> l = Omb_Tcutil_rsubst_effconstr(Omb_Core_heap_region, inst, ecs); l; l = l->tl) {
    effconstr_t ec = l->hd;
    switch (ec->tag) {
      case Omb_Absyn_Single_ec::tag_value: singles = Omb_List_cons(ec, singles); break;
      case Omb_Absyn_Subset_ec::tag_value: {
        auto *sub = static_cast<Omb_Absyn_Subset_ec *>(ec);
        // The left side is first evaluated under the constraints of the current function.
        // Unification comes first because it can bind an effect variable on the right; the subset
        // test is the fallback when the two sides are not equal.
        type_t ev = Omb_Tcutil_evaluate_effect(Omb_Tcenv_curr_effect_constraints(te), sub->t1);
        if (!Omb_Unify_unify(ev, sub->t2) && !Omb_Tcutil_subset_effect(0, ev, sub->t2))
          Omb_Warn_err2(loc, "Effect equality constraint not satisfied");
        break;
      }
      // Any other kind of constraint is treated as an internal error, not as a mistake in the
      // checked program.
      default: Omb_Warn_impos(Omb_lit("Disjoint constraints in aggregates are not supported yet"));
    }
  }
  Omb_Tcenv_check_effect_constraints(te, loc, singles);
}

}  // namespace

// ---------------------------------------------------------------------------
// Compound literals and arrays

type_t Omb_Tcexp_tcCompoundLit(Tenv *te, seg_t loc, exp_t e, type_t *topt, Omb_Absyn_funarg_t info,
                               Omb_Absyn_dexps_t des) {
  type_t t = info->f2;
  // Abstract types are accepted only where the context allows abstract values; elsewhere the
  // literal's type must have kind Omb_Kinds_mk.
  kind_t k = Omb_Tcenv_abstract_val_ok(te) ? Omb_Kinds_ak : Omb_Kinds_mk;
  Omb_Tctyp_check_type(loc, te, Omb_Tcenv_lookup_type_vars(te), k, true, false, t);
  // The literal's type only steers the resolution; the node is then checked
  // against what its context expects.
  e->r = Omb_Absyn_mk<Omb_Absyn_UnresolvedMem_e>(static_cast<opt_t<qvar_t>>(nullptr), des);
  // Resolution replaces e->r with a concrete array or aggregate expression. The check that follows
  // runs on this new node and stores the type that is returned.
  Omb_Tcexp_resolve_unresolved_mem(loc, &t, e, des);
  Omb_Tcexp_tcExpNoInst(te, topt, e);
  return e->topt;
}

type_t Omb_Tcexp_tcArray(Tenv *te, seg_t loc, type_t *elt_topt, tqual_t *elt_tqopt, bool zero_term,
                         Omb_Absyn_dexps_t des) {
  list_t<exp_t> es = nullptr;
  for (Omb_Absyn_dexps_t l = des; l; l = l->tl) es = Omb_List_cons(l->hd->f1, es);
  es = Omb_List_imp_rev(es);
  int n = Omb_List_length(es);
  // The element type starts as an open variable. The result type built below holds this same
  // variable, so whatever the coercions bind it to shows up in the result: {1, 2} ends as an array
  // of two int.
  type_t elt = Omb_Absyn_new_evar(Omb_Kinds_mko, scope_of(te));
  exp_t size = Omb_Absyn_uint_exp(static_cast<unsigned>(n), loc);
  // This constant never goes through the checker, so its type is set by hand.
  size->topt = Omb_Absyn_uint_type;
  if (zero_term) {
    // An empty list has no terminating zero either.
    if (es == nullptr)
      Omb_Warn_err2(loc, "zero-terminated array doesn't end with zero.");
    else if (exp_t last = Omb_List_nth(es, n - 1); !Omb_Tcutil_is_zero(last))
      Omb_Warn_err2(last->loc, "zero-terminated array doesn't end with zero.");
  }
  type_t res = Omb_Absyn_array_type(elt, elt_tqopt != nullptr ? *elt_tqopt : Omb_Absyn_empty_tqual(0), size,
                                    zero_term ? Omb_Absyn_true_type : Omb_Absyn_false_type, 0);
  // Every element must be checked before the coercions below, which work from the types stored
  // here.
  for (list_t<exp_t> l = es; l; l = l->tl) Omb_Tcexp_tcExpInitializer(te, elt_topt, l->hd);
  // Elements of an array of numbers that is wanted as such convert to its
  // element type one by one, as C converts them: {1ULL, 2LL} makes an array
  // of long long, not one of the widest element's type.
  type_t want = elt_topt != nullptr && *elt_topt != nullptr ? Omb_Absyn_compress(*elt_topt) : nullptr;
  // Unifying first fixes elt to the wanted type, so each element is coerced to that. Tag types are
  // kept out of this path and go through the common-type coercion instead.
  if (want != nullptr && Omb_Tcutil_is_arithmetic_type(want) && !Omb_Tcutil_is_tag_type(want) &&
      Omb_Unify_unify(elt, want)) {
    for (list_t<exp_t> l = es; l; l = l->tl)
      if (!Omb_Tcutil_coerce_assign(Omb_Tcenv_curr_aquals_bounds(te), l->hd, elt)) {
        // The mismatch is reported once at the element and once at the array, and the loop stops
        // there, so further bad elements are not listed.
        Omb_Warn_err2(l->hd->loc, "type mismatch: expecting ", elt, " but found ", Omb_check_null(l->hd->topt));
        Omb_Warn_err2(es->hd->loc, "elements of array do not all have the same type (", elt, ")");
        break;
      }
  } else if (!Omb_Tcutil_coerce_list(Omb_Tcenv_curr_aquals_bounds(te), elt, es)) {
    Omb_Warn_err2(es->hd->loc, "elements of array do not all have the same type (", elt, ")");
  }
  // Designators never reorder the elements: they must name the positions they stand at.
  int pos = 0;
  // Only the first designator of each element is looked at. {[0] = a, [1] = b} passes, while {[1]
  // = a, [0] = b} is reported twice: position 0 finds 1 and position 1 finds 0.
  for (Omb_Absyn_dexps_t l = des; l; l = l->tl, ++pos) {
    if (l->hd->f0 == nullptr) continue;
    designator_t d = l->hd->f0->hd;
    if (Omb_Absyn_is<Omb_Absyn_FieldName>(d)) {
      Omb_Warn_err2(loc, "only array index designators are supported");
      continue;
    }
    exp_t i = Omb_Absyn_as<Omb_Absyn_ArrayElement>(d)->e;
    // The index is checked like any expression before it is evaluated as a constant.
    Omb_Tcexp_tcExpInitializer(te, nullptr, i);
    uint_eval_t v = Omb_Evexp_eval_const_uint_exp(i);
    if (!v.known)
      Omb_Warn_err2(i->loc, "index designator cannot use sizeof or offsetof");
    else if (v.value != static_cast<unsigned>(pos))
      Omb_Warn_err2(i->loc, "expecting index designator ", pos, " but found ", static_cast<int>(v.value));
  }
  return res;
}

// The three parts are either all set or all NULL. An unknown context, or one that is neither a
// pointer nor an array, gives NULLs, which the comprehension checkers take as no hint.
Omb_Tcexp_EltAtts Omb_Tcexp_ptrEltAtts(type_t *topt) {
  if (topt == nullptr) return {nullptr, nullptr, nullptr};
  type_t t = Omb_Absyn_compress(*topt);
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t))
    return {Omb_new<Omb_Core_Opt<type_t>>(p->elt_type), Omb_new<Omb_Core_Opt<tqual_t>>(p->elt_tq),
            Omb_new<Omb_Core_Opt<type_t>>(p->zero_term)};
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(t))
    return {Omb_new<Omb_Core_Opt<type_t>>(a->elt_type), Omb_new<Omb_Core_Opt<tqual_t>>(a->tq),
            Omb_new<Omb_Core_Opt<type_t>>(a->zero_term)};
  return {nullptr, nullptr, nullptr};
}

type_t Omb_Tcexp_tcComprehension(Tenv *te, seg_t loc, type_t *topt, vardecl_t vd, exp_t bound, exp_t body,
                                 bool *zero_term) {
  // The bound is checked before the new block is opened, in the environment that surrounds the
  // comprehension.
  bound = tc_bound(te, bound);
  // A writable index variable at this point is an internal error, since whoever builds the node
  // must declare it const.
  if (!vd->tq.real_const) Omb_Warn_impos2("comprehension index variable is not declared const!");
  if (te->fenv != nullptr) te = Omb_Tcenv_new_block(loc, te);
  // Inside a function the index variable lives where a local of the body's
  // block would, and the body may take its address. Outside functions it
  // has no storage: an initializer that takes its address is not constant.
  if (vd->rgn == nullptr) vd->rgn = te->fenv != nullptr ? Omb_Tcenv_curr_rgn(te) : Omb_Absyn_heap_rgn_type;
  Omb_Tcexp_EltAtts atts = Omb_Tcexp_ptrEltAtts(topt);
  // The expected element type is only a hint here. The body is not coerced to it, and the array
  // type below is built from the type the body really has.
  type_t t = Omb_Tcexp_tcExp(te, atts.elt_type != nullptr ? &atts.elt_type->v : nullptr, body);
  // The body's value ends up stored in the array, so taking a no-alias value from something other
  // than a unique path is reported.
  Omb_Tcexp_check_consume(body->loc, Omb_Tcenv_curr_aquals_bounds(te), t, body);
  // Without a function environment this is a static initializer, so both bound and body must be
  // constant.
  if (te->fenv == nullptr) {
    if (!Omb_Tcutil_is_const_exp(bound)) Omb_Warn_err2(bound->loc, "bound is not constant");
    if (!Omb_Tcutil_is_const_exp(body) || takes_address_of(body, vd)) Omb_Warn_err2(body->loc, "body is not constant");
  }
  // A zero-terminated array holds one element more than the bound, the zero;
  // the node keeps its bound and records the termination in its flag.
  if (atts.zero_term != nullptr && Omb_Tcutil_force_type2bool(0, atts.zero_term->v)) {
    // A bound of 10 gives an array type of size 11. Both new nodes are typed by hand because
    // neither is checked again. zero_term is only ever set to true here, so the caller supplies
    // the false.
    exp_t one = Omb_Absyn_uint_exp(1, 0);
    one->topt = Omb_Absyn_uint_type;
    bound = Omb_Absyn_add_exp(bound, one, 0);
    bound->topt = Omb_Absyn_uint_type;
    *zero_term = true;
  }
  return Omb_Absyn_array_type(t, tq_or_empty(atts.elt_tq), bound, zt_or_false(atts.zero_term), 0);
}

// There is no index variable and no body, so the element type t comes from the source and needs a
// check of its own. The zero-termination flag is not used, as such arrays are refused below.
type_t Omb_Tcexp_tcComprehensionNoinit(Tenv *te, seg_t loc, type_t *topt, exp_t bound, type_t t, bool *) {
  bound = tc_bound(te, bound);
  Omb_Tcexp_EltAtts atts = Omb_Tcexp_ptrEltAtts(topt);
  Omb_Tctyp_check_type(loc, te, Omb_Tcenv_lookup_type_vars(te), Omb_Kinds_mk, true, true, t);
  // The result of the unification is ignored: the array gets element type t in either case, and a
  // mismatch with the context is not reported here.
  if (atts.elt_type != nullptr) Omb_Unify_unify(atts.elt_type->v, t);
  if (te->fenv == nullptr && !Omb_Tcutil_is_const_exp(bound)) Omb_Warn_err2(bound->loc, "bound is not constant");
  // Nothing is stored into the elements, so there would be no final zero to rely on.
  if (atts.zero_term != nullptr && Omb_Tcutil_force_type2bool(0, atts.zero_term->v))
    Omb_Warn_err2(loc, "non-initializing comprehensions do not currently support @zeroterm arrays");
  return Omb_Absyn_array_type(t, tq_or_empty(atts.elt_tq), bound, zt_or_false(atts.zero_term), 0);
}

// ---------------------------------------------------------------------------
// No-throw tests

int Omb_Tcexp_ensure_typqual_nothrow(type_t t) {
  // The type is read as written: a typedef or variable is taken to allow throwing.
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t)) return Omb_Tcexp_ensure_typqual_nothrow(p->elt_type);
  // Pointers are peeled off first, so a pointer to a function is judged by the attributes of the
  // function type it leads to.
  if (auto *fn = Omb_Absyn_dyn<Omb_Absyn_FnType>(t)) return has_no_throw(fn->i.attributes) ? 1 : 0;
  return 1;
}

int Omb_Tcexp_ensure_nothrow_initializer(exp_t e) {
  // Casts are peeled off and the operand's own type decides, so casting a function to a no_throw
  // type does not make it pass.
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) return Omb_Tcexp_ensure_nothrow_initializer(c->e);
  return Omb_Tcexp_ensure_typqual_nothrow(Omb_check_null(e->topt));
}

// ---------------------------------------------------------------------------
// Structs and unions, anonymous structs and tuples, datatype constructors

type_t Omb_Tcexp_tcAggregate(Tenv *te, seg_t loc, type_t *topt, qvar_t *tn, types_t *ts, Omb_Absyn_dexps_t des,
                             aggrdecl_t *ad_ref) {
  // A node that already carries its declaration skips the lookup. Otherwise the declaration and
  // its full name are written back, so a second check of the same node finds them in place.
  aggrdecl_t ad = *ad_ref;
  if (ad == nullptr) {
    try {
      ad = Omb_Tcenv_lookup_aggrdecl(te, loc, *tn)->v;
    } catch (const Omb_Dict_Absent &) {
      Omb_Warn_err2(loc, "unbound struct/union name ", *tn);
      // The expected type is returned when there is one, so the enclosing expression does not
      // report a mismatch on top of the unbound name.
      return topt != nullptr ? *topt : Omb_Absyn_void_type;
    }
    *ad_ref = ad;
    *tn = ad->name;
  }
  // A declaration without an implementation has no fields to fill, and everything below reads
  // impl.
  if (ad->impl == nullptr) return Omb_Tcexp_expr_err(te, loc, nullptr, "can't construct abstract ", ad);
  aggrdecl_impl_t impl = ad->impl;
  // The fields lie inside the new expression, so status 1 advances to 2 for them. This is the
  // status tc_bound looks for when it replaces a tag bound by its value.
  Tenv *te2 = Omb_Tcenv_new_status(te) == 1 ? Omb_Tcenv_set_new_status(2, te) : te;

  // Type parameters and existential variables are instantiated apart, because only the parameters
  // become arguments of the result type. The joined list inst then serves for field types,
  // qualifier bounds and effect constraints, which may mention both.
  Omb_Tcutil_inst_t params = fresh_inst(te2, ad->tvs);
  Omb_Tcutil_inst_t exists = fresh_inst(te2, impl->exist_vars);
  types_t all_typs = inst_types(params);
  types_t exist_typs = inst_types(exists);
  Omb_Tcutil_inst_t inst = Omb_List_append(params, exists);
  list_t<Omb_Absyn_qualbnd_t> qbs = nullptr;  // in reverse declaration order
  for (list_t<Omb_Absyn_qualbnd_t> l = impl->qual_bnd; l; l = l->tl)
    qbs = Omb_List_cons(Omb_new<Omb_Core_pair<type_t, type_t>>(Omb_Tcutil_substitute(inst, l->hd->f0),
                                                               Omb_Tcutil_substitute(inst, l->hd->f1)),
                        qbs);

  type_t res = nullptr;
  if (topt != nullptr) {
    type_t want = Omb_Absyn_compress(*topt);
    // The expected type helps only when it names this very declaration. Its arguments are unified
    // before the fields are checked, so a field of parameter type already has its concrete type as
    // a hint: if the context wants argument int, the field expects int.
    if (known_aggrdecl(want) == ad) {
      types_t wargs = static_cast<Omb_Absyn_AppType *>(want)->args;
      for (types_t a = all_typs; a && wargs; a = a->tl, wargs = wargs->tl) Omb_Unify_unify(a->hd, wargs->hd);
      res = *topt;
    }
  }
  // Without a matching expected type, the arguments stay open variables that the field
  // initializers can settle.
  if (res == nullptr) res = Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), all_typs);

  // Explicit witnesses may name fewer existentials than there are, never more.
  types_t wit = *ts;
  // Witnesses bind the existential variables by position. With two existentials and one witness,
  // the first is fixed and the second is left to the field initializers; a witness left over after
  // the loop means there were too many.
  for (types_t ex = exist_typs; wit && ex; wit = wit->tl, ex = ex->tl) {
    Omb_Tctyp_check_type(loc, te2, Omb_Tcenv_lookup_type_vars(te2), Omb_Kinds_ak, true, false, wit->hd);
    Omb_Tcutil_check_no_qual(loc, wit->hd);
    if (!Omb_Unify_unify(wit->hd, ex->hd)) Omb_Tcexp_err_and_explain(loc, "bad instantiation of existential type");
  }
  if (wit != nullptr) Omb_Warn_err2(loc, "too many explicit witness types");
  *ts = exist_typs;

  // Pairs each initializer with the field it fills, so the loop below need not look at
  // designators.
  list_t<Omb_Tcutil_field_exp_t> fes =
      Omb_Tcutil_resolve_aggregate_designators(Omb_Core_heap_region, loc, des, ad->kind, impl->fields);
  // Field initializers are stored as values, so the permission for abstract values given to the
  // whole expression does not extend to them.
  Tenv *fields_te = Omb_Tcenv_clear_abstract_val_ok(te2);
  for (; fes; fes = fes->tl) {
    aggrfield_t f = fes->hd->f0;
    exp_t e = fes->hd->f1;
    // The declared type is instantiated first and then used both as a hint and as the target of
    // the coercion, so a field may also bind the fresh variables.
    type_t ft = Omb_Tcutil_substitute(inst, f->type);
    type_t t = Omb_Tcexp_tcExpInitializer(fields_te, &ft, e);
    int alias = 0;
    if (!Omb_Tcutil_coerce_arg(Omb_Tcenv_curr_aquals_bounds(te), e, ft, &alias)) {
      // The result is ignored: the two types are unified again only for the sake of the
      // explanation that follows.
      Omb_Unify_unify(t, ft);
      Omb_Tcexp_err_and_explain(e->loc, "field ", *f->name, " of ", ad, " expects type ", ft, " != ", t);
    }
    // The test looks at the initializer's type beneath its casts, since the coercion to the field
    // type says nothing about throwing.
    if (has_no_throw(f->attributes) && !Omb_Tcexp_ensure_nothrow_initializer(e))
      Omb_Warn_err2(e->loc, "field ", *f->name, " can only hold a no_throw function");
  }
  // Effects and qualifier bounds are checked last, when the expected type, the witnesses and the
  // field initializers have had their chance to bind the fresh variables.
  check_aggr_effects(te, loc, inst, impl->effconstr);
  Omb_Tcexp_check_all_aqual_bounds(loc, te2, qbs);
  return res;
}

type_t Omb_Tcexp_tcAnonStruct(Tenv *te, seg_t loc, type_t *topt, exp_t e, type_opt_t *t_ref, bool is_tuple,
                              Omb_Absyn_dexps_t des) {
  // A type already recorded in the node wins over the expected type, and a fresh variable is used
  // when there is neither.
  type_t t = *t_ref != nullptr ? *t_ref : topt != nullptr ? *topt : Omb_Absyn_new_evar(Omb_Kinds_mko, scope_of(te));
  type_t c = Omb_Absyn_compress(t);
  aggr_kind_t kind;
  list_t<aggrfield_t> fields;
  if (auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(c); ev != nullptr && ev->ref == nullptr) {
    // The designators name the fields, each of a type still to be found.
    list_t<aggrfield_t> fs = nullptr;
    for (Omb_Absyn_dexps_t l = des; l; l = l->tl) {
      // With no known type, the field names can come only from the designators, so a missing
      // designator or an array index here is an internal error.
      if (l->hd->f0 == nullptr) Omb_Warn_impos(Omb_lit("tcAnonStruct -- missing designators!"));
      auto *fname = Omb_Absyn_dyn<Omb_Absyn_FieldName>(l->hd->f0->hd);
      if (fname == nullptr) Omb_Warn_impos(Omb_lit("tcAnonStruct -- designator is array!"));
      fs = Omb_List_cons(
          Omb_new<Omb_Absyn_Aggrfield>(fname->name, Omb_Absyn_empty_tqual(0),
                                       Omb_Absyn_new_evar(Omb_Kinds_mko, scope_of(te)), static_cast<exp_opt_t>(nullptr),
                                       static_cast<attributes_t>(nullptr), static_cast<exp_opt_t>(nullptr)),
          fs);
    }
    fields = Omb_List_imp_rev(fs);
    kind = Omb_Absyn_StructA;
    // Binding the variable makes the new struct type visible wherever it is shared. The field
    // types in it are still open, and the coercions in the loop below fill them in. The type is
    // recorded only in this branch.
    Omb_Unify_unify(t, Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(Omb_Absyn_StructA, is_tuple, fields));
    *t_ref = t;
  } else if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(c)) {
    // A declared struct or union: the node becomes that aggregate's expression.
    aggrdecl_t ad = known_aggrdecl(c);
    // For an aggregate known only by name there is no declaration yet; ad stays NULL in the new
    // node, and tcAggregate then looks the name up.
    qvar_t name = ad != nullptr ? ad->name : ac->info.UnknownAggr.name;
    e->r = Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(name, static_cast<Omb_Absyn_AppType *>(c)->args, des, ad);
    Omb_Tcexp_tcExpNoInst(te, topt, e);
    return t;
  } else if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(c)) {
    kind = aa->kind;
    fields = aa->fields;
  } else {
    // An expected type of the wrong shape, such as int, is dropped and the check starts again
    // without it. The second call gets no expected type and so begins with a fresh variable, which
    // means it cannot recurse again.
    if (*t_ref == nullptr && topt != nullptr) return Omb_Tcexp_tcAnonStruct(te, loc, nullptr, e, t_ref, is_tuple, des);
    Omb_Warn_impos2("tcAnonStruct: wrong type ", t, " for exp ", e);
  }
  // The error does not stop the check: the fields are still resolved as those of a struct, so
  // mistakes in the initializers are reported too.
  if (kind == Omb_Absyn_UnionA) Omb_Warn_err2(loc, "expecting struct but found union");
  list_t<Omb_Tcutil_field_exp_t> fes =
      Omb_Tcutil_resolve_aggregate_designators(Omb_Core_heap_region, loc, des, Omb_Absyn_StructA, fields);
  Tenv *fields_te = Omb_Tcenv_clear_abstract_val_ok(te);
  for (; fes; fes = fes->tl) {
    aggrfield_t f = fes->hd->f0;
    exp_t x = fes->hd->f1;
    // When the struct type was made up above, f->type is an open variable and the coercion below
    // binds it to the initializer's type. Otherwise it is the type the field must have.
    Omb_Tcexp_tcExpInitializer(fields_te, &f->type, x);
    int alias = 0;
    if (!Omb_Tcutil_coerce_arg(Omb_Tcenv_curr_aquals_bounds(te), x, f->type, &alias))
      Omb_Tcexp_err_and_explain(x->loc, "field ", *f->name, " of struct expects type ", f->type,
                                " != ", Omb_Warn_typeopt_wa(x->topt));
  }
  return t;
}

// Type arguments start as fresh variables that the expected type and then the constructor's
// arguments can bind. The result type shares these variables, so it can be built before any
// argument is checked.
type_t Omb_Tcexp_tcDatatype(Tenv *te, seg_t loc, type_t *topt, exp_t, list_t<exp_t> es, datatypedecl_t tud,
                            datatypefield_t tuf) {
  Omb_Tcutil_inst_t inst = fresh_inst(te, tud->tvs);
  type_t res = Omb_Absyn_datatype_field_type(Omb_Absyn_KnownDatatypefield(tud, tuf), inst_types(inst));
  // An expected type is used only when it is a datatype field type too; anything else, such as the
  // type of the whole datatype, is left for the caller to reconcile.
  if (topt != nullptr && Omb_Absyn_app_con<Omb_Absyn_DatatypeFieldCon>(Omb_Absyn_compress(*topt)) != nullptr)
    Omb_Unify_unify(*topt, res);
  list_t<Omb_Absyn_tqtype_t> typs = tuf->typs;
  // Arguments and parameter types are walked side by side until one list runs out. Three arguments
  // for two parameters leave one in es, reported at that argument; one argument for two leaves a
  // type in typs, reported at the constructor.
  for (; es && typs; es = es->tl, typs = typs->tl) {
    exp_t e = es->hd;
    type_t t = Omb_Tcutil_substitute(inst, typs->hd->f1);
    Omb_Tcexp_tcExpInitializer(te, &t, e);
    int alias = 0;
    // A mismatch is reported and the loop goes on, so each bad argument gets its own message and
    // the count is still checked afterwards.
    if (!Omb_Tcutil_coerce_arg(Omb_Tcenv_curr_aquals_bounds(te), e, t, &alias)) {
      Omb_Warn_err2(e->loc, "datatype constructor ", tuf->name, " expects argument of type ", t,
                    " but this argument has type ",
                    e->topt != nullptr ? Omb_Absynpp_typ2string(e->topt) : Omb_lit("?"));
      Omb_Unify_explain_failure();
    }
  }
  if (es != nullptr)
    return Omb_Tcexp_expr_err(te, es->hd->loc, topt, "too many arguments for datatype constructor ", tuf->name);
  if (typs != nullptr)
    return Omb_Tcexp_expr_err(te, loc, topt, "too few arguments for datatype constructor ", tuf->name);
  return res;
}
