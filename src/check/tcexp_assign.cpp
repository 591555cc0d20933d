// Expression checking, writes and combinations: writability of l-values and whole values, increments, conditionals, logical operators, assignments and sequences.
#include "tcexp_parts.h"

#include "kinds.h"
#include "list.h"
#include "solverif.h"
#include "tcutil.h"
#include "unify.h"

namespace {

// Whether the fields may be overwritten together; the first const one is reported.
bool fields_writable(seg_t loc, list_t<aggrfield_t> fs) {
  for (; fs; fs = fs->tl) {
    if (fs->hd->tq.real_const) {
      Omb_Warn_err2(loc, "attempt to overwrite an aggregate with const member ", *fs->hd->name);
      return false;
    }
    if (!Omb_Tcexp_check_writable_aggr(loc, fs->hd->type)) return false;
  }
  return true;
}

// Where a member of a value of type t may be written: a missing member is not this check's concern.
bool member_writable(type_t t, var_t f) {
  aggrfield_t fld;
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t); ac != nullptr && ac->info.tag == Omb_Absyn_KnownAggr_tag)
    fld = Omb_Absyn_lookup_decl_field(ac->info.KnownAggr->v, f);
  else if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t))
    fld = Omb_Absyn_lookup_field(aa->fields, f);
  else
    return false;
  return fld == nullptr || !fld->tq.real_const;
}

// Whether the elements behind a pointer or in an array of type t may be written.
bool elements_writable(exp_t e) {
  type_t t = Omb_Absyn_compress(Omb_check_null(e->topt));
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t)) return !p->elt_tq.real_const;
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(t)) return !a->tq.real_const;
  return false;
}

// Whether the l-value e is writable; an instantiation is written as what it instantiates.
bool lvalue_writable(exp_t e) {
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Var_e::tag_value: {
      binding_t b = static_cast<Omb_Absyn_Var_e *>(r)->b;
      vardecl_t vd;
      switch (b->tag) {
        case Omb_Absyn_Global_b::tag_value: vd = static_cast<Omb_Absyn_Global_b *>(b)->vd; break;
        case Omb_Absyn_Param_b::tag_value: vd = static_cast<Omb_Absyn_Param_b *>(b)->vd; break;
        case Omb_Absyn_Local_b::tag_value: vd = static_cast<Omb_Absyn_Local_b *>(b)->vd; break;
        case Omb_Absyn_Pat_b::tag_value: vd = static_cast<Omb_Absyn_Pat_b *>(b)->vd; break;
        default: return false;
      }
      return !vd->tq.real_const;
    }
    case Omb_Absyn_AggrMember_e::tag_value: {
      auto *m = static_cast<Omb_Absyn_AggrMember_e *>(r);
      return member_writable(Omb_Absyn_compress(Omb_check_null(m->e->topt)), m->field);
    }
    case Omb_Absyn_AggrArrow_e::tag_value: {
      auto *m = static_cast<Omb_Absyn_AggrArrow_e *>(r);
      auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(Omb_check_null(m->e->topt)));
      if (p == nullptr || p->elt_tq.real_const) return false;
      return member_writable(Omb_Absyn_compress(p->elt_type), m->field);
    }
    case Omb_Absyn_Subscript_e::tag_value: return elements_writable(static_cast<Omb_Absyn_Subscript_e *>(r)->e1);
    case Omb_Absyn_Deref_e::tag_value: return elements_writable(static_cast<Omb_Absyn_Deref_e *>(r)->e);
    default: return false;
  }
}

type_t unify_again_and_explain(type_t result, type_t a, type_t b) {
  Omb_Unify_unify(a, b);
  Omb_Unify_explain_failure();
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writability

bool Omb_Tcexp_check_writable_aggr(seg_t loc, type_t t) {
  t = Omb_Absyn_compress(t);
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(t)) {
    if (a->tq.real_const) {
      Omb_Warn_err2(loc, "attempt to overwrite a const array");
      return false;
    }
    return Omb_Tcexp_check_writable_aggr(loc, a->elt_type);
  }
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t)) {
    if (ac->info.tag != Omb_Absyn_KnownAggr_tag) return true;
    aggrdecl_t ad = ac->info.KnownAggr->v;
    if (ad->impl == nullptr) {
      Omb_Warn_err2(loc, "attempt to write abstract ", ad);
      return false;
    }
    return fields_writable(loc, ad->impl->fields);
  }
  if (auto *fc = Omb_Absyn_app_con<Omb_Absyn_DatatypeFieldCon>(t)) {
    if (fc->info.tag != Omb_Absyn_KnownDatatypefield_tag) return true;
    datatypefield_t tuf = fc->info.KnownDatatypefield.tuf;
    for (list_t<Omb_Absyn_tqtype_t> ts = tuf->typs; ts; ts = ts->tl) {
      if (ts->hd->f0.real_const) {
        Omb_Warn_err2(loc, "attempt to overwrite a datatype field (", tuf->name, ") with a const member");
        return false;
      }
      if (!Omb_Tcexp_check_writable_aggr(loc, ts->hd->f1)) return false;
    }
    return true;
  }
  if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) return fields_writable(loc, aa->fields);
  return true;
}

void Omb_Tcexp_check_writable(Tenv *te, exp_t e) {
  // A whole value with a const part has been reported already.
  if (!Omb_Tcexp_check_writable_aggr(e->loc, Omb_check_null(e->topt))) return;
  raw_exp_t r = e->r;
  if (auto *n = Omb_Absyn_dyn<Omb_Absyn_NoInstantiate_e>(r)) return Omb_Tcexp_check_writable(te, n->e);
  if (auto *i = Omb_Absyn_dyn<Omb_Absyn_Instantiate_e>(r)) return Omb_Tcexp_check_writable(te, i->e);
  if (!lvalue_writable(e)) Omb_Warn_err2(e->loc, "attempt to write a const location: ", e);
}

// ---------------------------------------------------------------------------
// Increments

type_t Omb_Tcexp_tcIncrement(Tenv *te, seg_t loc, type_t *topt, exp_t e, incrementor_t inc) {
  Omb_Tcexp_tcExpNoPromote(Omb_Tcenv_enter_lhs(te), nullptr, e);
  if (!Omb_Absyn_is_lvalue(e)) return Omb_Tcexp_expr_err(te, loc, topt, "increment/decrement of non-lvalue");
  Omb_Tcexp_check_writable(te, e);
  type_t t = Omb_check_null(e->topt);
  if (Omb_Tcutil_is_numeric(e)) return t;
  type_t telt = nullptr;
  ptrbound_t b = Omb_Tcutil_get_pointer_bounds(Omb_Absyn_compress(t));
  if (b != nullptr && Omb_Tcutil_is_cvar_type(b)) {
    constraint_t c = Omb_SolverIf_equality_constraint(Omb_Tcutil_ptrbnd_cvar_equivalent(b), Omb_Absyn_fatconst());
    if (!Omb_SolverIf_add_constraint(e->loc, c))
      Omb_Warn_err2(e->loc, "constraint failure: expecting arithmetic or ? type but found ", t);
  } else if (Omb_Tcutil_is_fat_pointer_type_elt(t, &telt) ||
             (Omb_Tcutil_is_zero_pointer_type_elt(t, &telt) && (inc == Omb_Absyn_PreInc || inc == Omb_Absyn_PostInc))) {
    // Moving up a zero-terminated pointer stays within its terminator; moving down does not.
    if (!Omb_Kinds_kind_leq(Omb_Tcutil_type_kind(telt), Omb_Kinds_mk))
      Omb_Warn_err(e->loc, Omb_lit("can't perform arithmetic on abstract pointer type"));
    if (Omb_Tcutil_is_noalias_pointer(Omb_Tcenv_curr_aquals_bounds(te), t, 1))
      Omb_Warn_err(e->loc, Omb_lit("can't perform arithmetic on unique pointer"));
  } else {
    Omb_Warn_err2(e->loc, "expecting arithmetic or ? type but found ", t);
  }
  return t;
}

// ---------------------------------------------------------------------------
// Conditionals and logical operators

type_t Omb_Tcexp_tcConditional(Tenv *te, seg_t loc, type_t *topt, exp_t e1, exp_t e2, exp_t e3) {
  Omb_Tcexp_tcTest(Omb_Tcenv_clear_abstract_val_ok(te), e1, Omb_lit("conditional expression"));
  Omb_Tcexp_tcExp(te, topt, e2);
  Omb_Tcexp_tcExp(te, topt, e3);
  type_t t = Omb_Absyn_new_evar(Omb_Tcenv_abstract_val_ok(te) ? Omb_Kinds_ako : Omb_Kinds_mko,
                                Omb_Tcenv_lookup_opt_type_vars(te));
  if (Omb_Tcutil_is_arithmetic_type(Omb_check_null(e2->topt)) &&
      Omb_Tcutil_is_arithmetic_type(Omb_check_null(e3->topt))) {
    Omb_Tcexp_promote_bitfield(e2);
    Omb_Tcexp_promote_bitfield(e3);
  }
  type_t t2 = Omb_check_null(e2->topt), t3 = Omb_check_null(e3->topt);
  if (Omb_Tcutil_is_arithmetic_type(t2) && Omb_Tcutil_is_arithmetic_type(t3) && !Omb_Unify_unify(t2, t3)) {
    // Arms of two arithmetic types meet at the type of the usual arithmetic
    // conversions, as the C compiler computes the conditional (an int arm
    // against an unsigned long one makes the whole unsigned long), and are
    // converted to it as the operands of a binary operator are.
    type_t common = Omb_Tcutil_max_arithmetic_type(t2, t3);
    (void)Omb_Unify_unify(t, common);
    Omb_Tcutil_unchecked_cast(e2, common, Omb_Absyn_Coerce_none);
    Omb_Tcutil_unchecked_cast(e3, common, Omb_Absyn_Coerce_none);
    return t;
  }
  if (!Omb_Tcutil_coerce_list(Omb_Tcenv_curr_aquals_bounds(te), t, Omb_List_list(e2, e3)))
    Omb_Tcexp_err_and_explain(loc, "conditional clause types do not match: ", Omb_check_null(e2->topt),
                              " != ", Omb_check_null(e3->topt));
  return t;
}

type_t Omb_Tcexp_tcAnd(Tenv *te, seg_t, exp_t e1, exp_t e2) {
  Omb_Tcexp_tcTest(te, e1, Omb_lit("logical-and expression"));
  Omb_Tcexp_tcTest(te, e2, Omb_lit("logical-and expression"));
  return Omb_Absyn_sint_type;
}

type_t Omb_Tcexp_tcOr(Tenv *te, seg_t, exp_t e1, exp_t e2) {
  Omb_Tcexp_tcTest(te, e1, Omb_lit("logical-or expression"));
  Omb_Tcexp_tcTest(te, e2, Omb_lit("logical-or expression"));
  return Omb_Absyn_sint_type;
}

// ---------------------------------------------------------------------------
// Assignments and sequences

type_t Omb_Tcexp_tcAssignOp(Tenv *te, seg_t loc, type_t *topt, exp_t e1, opt_t<primop_t> op, exp_t e2) {
  type_t t1 = Omb_Tcexp_tcExpNoPromote(Omb_Tcenv_enter_lhs(Omb_Tcenv_enter_notreadctxt(te)), nullptr, e1);
  // The value stored is wanted as the left side's type; the right operand of
  // an operator is an operand like any other, typed by itself, since C
  // computes the operation in the operands' common type before it converts
  // the result (x /= 300 with x an unsigned char divides by 300, not by 44).
  type_t want = t1;
  type_t t2 = Omb_Tcexp_tcExp(te, op == nullptr ? &want : nullptr, e2);
  if (Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t1))) Omb_Warn_err2(loc, "cannot assign to an array");
  if (!Omb_Kinds_kind_leq(Omb_Tcutil_type_kind(t1), Omb_Kinds_mk))
    Omb_Warn_err2(loc, "type is abstract (can't determine size)");
  if (!Omb_Absyn_is_lvalue(e1)) return Omb_Tcexp_expr_err(te, loc, topt, "assignment to non-lvalue");
  Omb_Tcexp_check_writable(te, e1);
  list_t<Omb_Absyn_qualbnd_t> bnds = Omb_Tcenv_curr_aquals_bounds(te);
  if (op == nullptr) {
    Omb_Tcexp_check_consume(e2->loc, bnds, t2, e2);
    if (!Omb_Tcutil_coerce_assign(bnds, e2, t1))
      return unify_again_and_explain(Omb_Tcexp_expr_err(te, loc, topt, "type mismatch: ", t1, " != ", t2), t1, t2);
    return t1;
  }
  // Casts put around the left operand land on the copy, never in the tree.
  type_t t = Omb_Tcexp_tcBinPrimop(te, loc, nullptr, &op->v, Omb_Absyn_copy_exp(e1), e2);
  if (Omb_Unify_unify(t, t1)) return t;
  if (Omb_Tcutil_is_arithmetic_type(t) && Omb_Tcutil_is_arithmetic_type(t1) && !Omb_Tcutil_is_tag_type(t1)) return t1;
  return unify_again_and_explain(Omb_Tcexp_expr_err(te, loc, topt, "Cannot use this operator in an assignment when ",
                                                    "the arguments have types ", t1, " and ", t2),
                                 t, t1);
}

type_t Omb_Tcexp_tcSeqExp(Tenv *te, seg_t, type_t *topt, exp_t e1, exp_t e2) {
  Omb_Tcexp_tcExp(Omb_Tcenv_clear_abstract_val_ok(te), nullptr, e1);
  return Omb_Tcexp_tcExp(Omb_Tcenv_clear_abstract_val_ok(te), topt, e2);
}
