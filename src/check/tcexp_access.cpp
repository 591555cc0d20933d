// Expression checking, reaching into memory: dereference, member access directly and through a pointer, and subscripts of pointers, arrays and tuples.
#include "tcexp_parts.h"

#include "evexp.h"
#include "flags.h"
#include "kinds.h"
#include "list.h"
#include "solverif.h"
#include "tcutil.h"
#include "unify.h"

namespace {

// A type counts as abstract when its kind is not at or below Omb_Kinds_mk. Both callers also ask
// Omb_Tcenv_abstract_val_ok, because some contexts accept an element of abstract type.
bool is_abstract_kind(type_t t) { return !Omb_Kinds_kind_leq(Omb_Tcutil_type_kind(t), Omb_Kinds_mk); }

// A union member may be read only when any bits make a value of its type,
// or when a clause says when it is valid.
bool unreadable_union_member(Tenv *te, aggrfield_t fld, type_t m) {
  // All three conditions must hold for a refusal. A member that is reached without being read
  // therefore passes whatever its type, and so does one with a requires clause.
  return !Omb_Tcutil_is_bits_only_type(m) && !Omb_Tcenv_in_notreadctxt(te) && fld->requires_clause == nullptr;
}

}  // namespace

// Returns the element type of the pointer e. e0 is the node of the dereference itself, rewritten
// when e points to a function; tcAggrArrow has no such node to offer and passes NULL, so no
// rewrite happens for it.
type_t Omb_Tcexp_tcDeref(Tenv *te, seg_t loc, type_t *topt, exp_t e0, exp_t e) {
  // The pointer operand is read even when the dereference is the target of an assignment, so both
  // marks are dropped for it. Whether abstract values are allowed is kept, since the test on the
  // element type below depends on it.
  Tenv *te1 = Omb_Tcenv_clear_lhs(Omb_Tcenv_clear_notreadctxt(te));
  Omb_Tcexp_tcExp(te1, nullptr, e);
  type_t t = Omb_Absyn_compress(Omb_check_null(e->topt));
  // The operand's type is still open, so it is bound to a fresh pointer whose parts later uses can
  // settle. Compressing again afterwards is needed, or the cast to PointerType below would not see
  // the binding.
  if (auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(t); ev != nullptr && ev->ref == nullptr) {
    PtrInfo pi = Omb_Tcexp_fresh_pointer_type(te1);
    pi.elt_type = Omb_Absyn_new_evar(Omb_Kinds_ako, Omb_Tcenv_lookup_opt_type_vars(te1));
    type_t fresh = Omb_Absyn_pointer_type(pi.elt_type, pi.elt_tq, pi.rgn, pi.nullable, pi.bounds, pi.zero_term,
                                          pi.ptrloc, pi.autoreleased, pi.aqual);
    Omb_Unify_unify(t, fresh);
    t = Omb_Absyn_compress(t);
  }
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t);
  if (p == nullptr) return Omb_Tcexp_expr_err(te, loc, topt, "expecting pointer type but found ", t);
  Omb_Tcenv_check_effect_accessible_nodelay(te1, loc, p->rgn);
  Omb_Tcutil_check_nonzero_bound(loc, p->bounds);
  // tcAggrArrow enters with abstract values allowed and skips this whole branch. For other callers
  // a function type ends here with the pointer type as the result, while any other abstract
  // element is reported and checking goes on with its type.
  if (is_abstract_kind(p->elt_type) && !Omb_Tcenv_abstract_val_ok(te1)) {
    if (Omb_Absyn_is<Omb_Absyn_FnType>(Omb_Absyn_compress(p->elt_type))) {
      if (Omb_Flags_tc_aggressive_warn) Omb_Warn_warn2(loc, "unnecessary dereference for function type");
      // *f of a function pointer f is f itself.
      if (e0 != nullptr) e0->r = e->r;
      return t;
    }
    Omb_Warn_err2(loc, "cannot dereference abstract pointer type");
  }
  return p->elt_type;
}

// The aggregate as a whole may be abstract, since only one member is taken from it. It is checked
// without array promotion, and its type then goes to tcAggrMember2, which tcAggrArrow shares.
type_t Omb_Tcexp_tcAggrMember(Tenv *te, seg_t loc, type_t *topt, exp_t e, var_t f, bool *is_tagged, bool *is_read) {
  Omb_Tcexp_tcExpNoPromote(Omb_Tcenv_enter_abstract_val_ok(te), nullptr, e);
  return Omb_Tcexp_tcAggrMember2(te, loc, topt, Omb_check_null(e->topt), f, is_tagged, is_read);
}

type_t Omb_Tcexp_tcAggrArrow(Tenv *te, seg_t loc, type_t *topt, exp_t e, var_t f, bool *is_tagged, bool *is_read) {
  type_t t = Omb_Tcexp_tcDeref(Omb_Tcenv_enter_abstract_val_ok(te), loc, nullptr, nullptr, e);
  return Omb_Tcexp_tcAggrMember2(te, loc, topt, t, f, is_tagged, is_read);
}

// is_read is set on every path, even when an error follows, but is_tagged is only ever set to
// true. The caller must therefore initialise is_tagged to false.
type_t Omb_Tcexp_tcAggrMember2(Tenv *te, seg_t loc, type_t *topt, type_t t, var_t f, bool *is_tagged, bool *is_read) {
  *is_read = !Omb_Tcenv_in_notreadctxt(te);
  type_t ct = Omb_Absyn_compress(t);
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(ct); ac != nullptr && ac->info.tag == Omb_Absyn_KnownAggr_tag) {
    aggrdecl_t ad = ac->info.KnownAggr->v;
    aggrfield_t fld = Omb_Absyn_lookup_decl_field(ad, f);
    if (fld == nullptr) return Omb_Tcexp_expr_err(te, loc, topt, ad, " has no ", *f, " member");
    if (ad->impl->tagged) *is_tagged = true;
    type_t m = fld->type;
    // The declared member type is written in the declaration's own type variables, so the
    // arguments replace them by position. With the single argument int, a member declared with the
    // first variable as its type gets type int.
    types_t ts = Omb_Absyn_as<Omb_Absyn_AppType>(ct)->args;
    if (ts != nullptr) m = Omb_Tcutil_substitute(Omb_List_zip(ad->tvs, ts), m);
    // An array member is let through whatever its kind.
    if (Omb_Kinds_kind_leq(Omb_Kinds_ak, Omb_Tcutil_type_kind(m)) && !Omb_Tcenv_abstract_val_ok(te) &&
        !Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(m)))
      return Omb_Tcexp_expr_err(te, loc, topt, "cannot get member ", *f, " since its type is abstract");
    if (ad->kind == Omb_Absyn_UnionA && !ad->impl->tagged && unreadable_union_member(te, fld, m))
      return Omb_Tcexp_expr_err(te, loc, topt, "cannot read union member ", *f, " since it is not `bits-only'");
    // The wild type may mention only type variables in scope here. A member whose type involves
    // one of the aggregate's existential variables fails to unify with it, while a plain int
    // member of the same struct stays accessible.
    if (ad->impl->exist_vars != nullptr && !Omb_Unify_unify(m, Omb_Absyn_wildtyp(Omb_Tcenv_lookup_opt_type_vars(te))))
      return Omb_Tcexp_expr_err(te, loc, topt, "must use pattern-matching to access field ", *f,
                                "\n\tdue to existential type variables.");
    return m;
  }
  // An anonymous aggregate carries its fields in the type, so there are no type arguments to
  // substitute and is_tagged is left as it was.
  if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(ct)) {
    aggrfield_t fld = Omb_Absyn_lookup_field(aa->fields, f);
    if (fld == nullptr) return Omb_Tcexp_expr_err(te, loc, topt, "type ", t, " has no ", *f, " member");
    if (aa->kind == Omb_Absyn_UnionA && unreadable_union_member(te, fld, fld->type))
      return Omb_Tcexp_expr_err(te, loc, topt, "cannot read union member ", *f, " since it is not `bits-only'");
    return fld->type;
  }
  return Omb_Tcexp_expr_err(te, loc, topt, "expecting struct or union, found ", ct);
}

type_t Omb_Tcexp_tcSubscript(Tenv *te, seg_t loc, type_t *topt, exp_t e0, exp_t e1, exp_t e2) {
  // The operands are values, but the subscript keeps whether abstract values
  // are allowed: under address-of a constant index beyond the bound only warns.
  Tenv *te1 = Omb_Tcenv_clear_lhs(Omb_Tcenv_clear_notreadctxt(te));
  Tenv *operands = Omb_Tcenv_clear_abstract_val_ok(te1);
  Omb_Tcexp_tcExp(operands, nullptr, e1);
  Omb_Tcexp_tcExp(operands, nullptr, e2);
  type_t t1 = Omb_Absyn_compress(Omb_check_null(e1->topt));
  type_t t2 = Omb_Absyn_compress(Omb_check_null(e2->topt));
  // The coercion comes before any use of the index as a number. t2 was taken earlier, so the
  // message shows the type the operand had before it.
  if (!Omb_Tcutil_coerce_sint_type(e2))
    return Omb_Tcexp_expr_err(te, e2->loc, topt, "expecting int subscript, found ", t2);
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t1)) {
    // A bound that is still a constraint variable is settled here as fat, before the checks below
    // look at it.
    if (Omb_Tcutil_is_cvar_type(p->bounds) &&
        !Omb_SolverIf_add_constraint(loc, Omb_SolverIf_equality_constraint(p->bounds, Omb_Absyn_fatconst())))
      Omb_Warn_err2(loc, "Unable to determine bound on pointer type ", t1);
    // A constant index is compared with the bound itself; for any other index only a nonzero bound
    // can be demanded. A constant whose value is not known yet gets no check here.
    if (!Omb_Tcutil_force_type2bool(0, p->zero_term)) {
      if (Omb_Tcutil_is_const_exp(e2)) {
        uint_eval_t v = Omb_Evexp_eval_const_uint_exp(e2);
        if (v.known) Omb_Tcutil_check_bound(loc, v.value, p->bounds, Omb_Tcenv_abstract_val_ok(te1));
      } else {
        Omb_Tcutil_check_nonzero_bound(loc, p->bounds);
      }
    } else {
      exp_opt_t b = Omb_Tcutil_get_bounds_exp(Omb_Absyn_fat_bound_type, p->bounds);
      if (b != nullptr) {
        uint_eval_t v = Omb_Evexp_eval_const_uint_exp(b);
        if (v.known && v.value == 1)
          Omb_Warn_warn(e2->loc, Omb_lit("subscript on thin, zero-terminated pointer could be expensive."));
      }
    }
    Omb_Tcenv_check_effect_accessible_nodelay(te1, loc, p->rgn);
    if (is_abstract_kind(p->elt_type) && !Omb_Tcenv_abstract_val_ok(te1))
      Omb_Warn_err2(e1->loc, "can't subscript an abstract pointer");
    return p->elt_type;
  }
  if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t1);
      aa != nullptr && aa->kind == Omb_Absyn_StructA && aa->is_tuple) {
    // The value is unsigned, so one comparison catches both ends. With three fields, index -1
    // becomes 4294967295, which is not below 3; the cast back to int lets the message say -1.
    uint_eval_t v = Omb_Evexp_eval_const_uint_exp(e2);
    if (!v.known) return Omb_Tcexp_expr_err(te, loc, nullptr, "tuple projection cannot use sizeof or offsetof");
    // An index past the fields gets a name of its own rather than the shared
    // one, whose table would grow to the index (or fail below zero).
    const int count = Omb_List_length(aa->fields);
    const int index = static_cast<int>(v.value);
    var_t name = v.value < static_cast<unsigned>(count)
                     ? Omb_Absyn_as<Omb_Absyn_FieldName>(Omb_Absyn_tuple_field_designator(index))->name
                     : Omb_new<string_t>(Omb_aprintf(Omb_lit("f%d"), Omb_Int_pa(index)));
    auto *m = Omb_Absyn_mk<Omb_Absyn_AggrMember_e>(e1, name, false, !Omb_Tcenv_in_notreadctxt(te1));
    // The subscript node becomes a member access on e1, and this happens before the lookup, so it
    // holds even when the index is out of range.
    e0->r = m;
    aggrfield_t fld = Omb_Absyn_lookup_field(aa->fields, name);
    if (fld == nullptr)
      return Omb_Tcexp_expr_err(te, loc, nullptr, "index is ", index, " but tuple has only ", count, " fields");
    return fld->type;
  }
  // An array operand does not end up here, because tcExp has already promoted it to a pointer.
  return Omb_Tcexp_expr_err(te, loc, topt, "subscript applied to ", t1);
}
