// Translation to C: pointer uses with the checks their annotations keep, and operations on buried lvalues.
#include "evexp.h"
#include "insert_checks.h"
#include "list.h"
#include "tcutil.h"
#include "toc_parts.h"

namespace {

// Restores the left-hand-side flag on every way out.
struct LhsRestore {
  Omb_Toc_env_t env;
  bool saved;
  ~LhsRestore() { Omb_Toc_set_lhs(env, saved); }
};

exp_t sizeof_exp(type_t t) { return Omb_Absyn_sizeoftype_exp(t, 0); }

// ptr becomes (pointer to c) ptr.curr, and that is its type.
void fat_to_curr(exp_t ptr, exp_t old, type_t c, tqual_t tq) {
  // The argument old must be a separate node with the former contents of ptr. Building the member
  // access on ptr itself would make the expression contain itself once ptr->r is replaced.
  type_t cp = Omb_Absyn_cstar_type(c, tq);
  ptr->r = Omb_Toc_cast_it_r(cp, Omb_Toc_member_exp(old, Omb_Toc_curr_sp, 0));
  ptr->topt = cp;
}

}  // namespace

// Translates ptr and index, then rewrites ptr in place with the check that annot asks for. The
// result says what is left to the caller: 0 means ptr already points at the indexed element, 1
// means the same for an array element with ptr now pointing at its first member, and 2 means the
// index has not been applied.
int Omb_Toc_ptr_use_to_c(Omb_Toc_env_t env, exp_t ptr, const Omb_Exn *annot, exp_opt_t index) {
  LhsRestore restore{env, Omb_Toc_in_lhs(env)};
  if (ptr->topt == nullptr) throw Omb_Null_Exception();
  type_t t = Omb_Absyn_compress(ptr->topt);
  // The pointer and its index are read even when the whole use is being assigned to, so they are
  // translated as plain values. The destructor puts the flag back, also when an exception leaves
  // the function.
  Omb_Toc_set_lhs(env, false);
  Omb_Toc_exp_to_c(env, ptr);
  if (index != nullptr) Omb_Toc_exp_to_c(env, index);

  auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t);
  if (pt == nullptr) Omb_Toc_toc_impos("ptr_use_to_c: non-pointer-type");
  type_t elt = pt->elt_type;
  tqual_t tq = pt->elt_tq;
  bool fat = Omb_Tcutil_get_bounds_exp_constrain(Omb_Absyn_bounds_one(), pt->bounds, 1) == nullptr;
  exp_t ind = index != nullptr ? index : Omb_Absyn_uint_exp(0, 0);
  // Takes over the contents of ptr, so that ptr can be replaced by a call with old as its
  // argument. The new node has no type yet, which is why some branches set old->topt.
  exp_t old = Omb_Absyn_new_exp(ptr->r, 0);

  if (Omb_InsertChecks_annot_as<Omb_InsertChecks_NoCheck>(annot)) {
    if (fat) fat_to_curr(ptr, old, Omb_Toc_typ_to_c(elt), tq);
    return 2;
  }
  if (Omb_InsertChecks_annot_as<Omb_InsertChecks_NullOnly>(annot)) {
    if (fat) {
      // The null check looks at the current pointer alone, so a fat pointer with an index can't be
      // handled by it and is refused.
      if (index != nullptr) Omb_Toc_toc_impos("subscript of ? with no bounds check but need null check");
      fat_to_curr(ptr, old, Omb_Toc_typ_to_c(elt), tq);
      // The first rewrite replaced ptr->r, so old is taken again to make the null check wrap the
      // extracted current pointer and not the fat struct.
      old = Omb_Absyn_new_exp(ptr->r, 0);
      old->topt = ptr->topt;
    }
    ptr->r = Omb_Toc_fncall_exp_r(Omb_Toc__check_null_e, Omb_bounded<exp_t>::of({old}));
    return 2;
  }
  if (Omb_InsertChecks_annot_as<Omb_InsertChecks_FatBound>(annot) ||
      Omb_InsertChecks_annot_as<Omb_InsertChecks_NullAndFatBound>(annot)) {
    type_t c = Omb_Toc_typ_to_c(elt);
    type_t cp = Omb_Absyn_cstar_type(c, tq);
    ptr->r = Omb_Toc_cast_it_r(cp, Omb_Toc_fncall_exp_dl(Omb_Toc__check_fat_subscript_e, {old, sizeof_exp(c), ind}));
    ptr->topt = cp;
    return 0;
  }
  exp_t bound = nullptr;
  exp_t check_fn = nullptr;
  bool with_null = false;
  if (auto *a = Omb_InsertChecks_annot_as<Omb_InsertChecks_ThinBound>(annot)) {
    bound = a->bound;
    check_fn = Omb_Toc__check_known_subscript_notnull_e;
  } else if (auto *b = Omb_InsertChecks_annot_as<Omb_InsertChecks_NullAndThinBound>(annot)) {
    bound = b->bound;
    check_fn = Omb_Toc__check_known_subscript_null_e;
    with_null = true;
  } else {
    Omb_Toc_toc_impos("FIX: ptr_use_to_c, bad annotation");
  }
  type_t c = Omb_Toc_typ_to_c(elt);
  uint_eval_t bv = Omb_Evexp_eval_const_uint_exp(bound);
  if (bv.known && bv.value == 1 && Omb_Tcutil_is_zeroterm_pointer_type(t)) {
    // With a constant bound of 1 on a zero-terminated pointer, index 0 needs no bounds check, and
    // at most the null check remains. Other indexes go to a helper that receives the pointer, the
    // bound and the index.
    if (Omb_Toc_is_zero(ind)) {
      if (with_null) ptr->r = Omb_Toc_fncall_exp_r(Omb_Toc__check_null_e, Omb_bounded<exp_t>::of({old}));
      return 2;
    }
    if (Omb_Toc_isCharStar(ptr)) {
      ptr->r = Omb_Toc_fncall_exp_r(Omb_Toc__zero_arr_plus_char_e, Omb_bounded<exp_t>::of({old, bound, ind}));
    } else {
      type_t ct = Omb_Toc_typ_to_c(t);
      type_t cte = Omb_Absyn_dyn<Omb_Absyn_PointerType>(ct) ? static_cast<Omb_Absyn_PointerType *>(ct)->elt_type : c;
      ptr->r = Omb_Toc_cast_it_r(
          ct, Omb_Toc_fncall_exp_dl(Omb_Toc__zero_arr_plus_other_e, {sizeof_exp(cte), old, bound, ind}));
    }
    return 0;
  }
  if (auto *arr = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(c))) {
    if (arr->num_elts == nullptr) throw Omb_Null_Exception();
    // For elements that are arrays, the pointer is retyped to the array's own element, while the
    // size passed stays that of the whole array. With elements of int[4], the size is 4 *
    // sizeof(int), so index 2 lies 8 ints in, and the result has type int *.
    type_t cp = Omb_Absyn_cstar_type(arr->elt_type, tq);
    old->topt = cp;
    exp_t size = Omb_Absyn_times_exp(arr->num_elts, sizeof_exp(arr->elt_type), 0);
    ptr->r = Omb_Toc_cast_it_r(cp, Omb_Toc_fncall_exp_dl(check_fn, {old, bound, size, ind}));
    return 1;
  }
  type_t cp = Omb_Absyn_cstar_type(c, tq);
  old->topt = cp;
  ptr->r = Omb_Toc_cast_it_r(cp, Omb_Toc_fncall_exp_dl(check_fn, {old, bound, sizeof_exp(c), ind}));
  return 0;
}

// True for the annotations that include a null test, with or without a bounds check. An annotation
// outside the six kinds is an internal error and not a silent false.
bool Omb_Toc_do_null_check(exp_t e) {
  const Omb_Exn *a = e->annot;
  if (Omb_InsertChecks_annot_as<Omb_InsertChecks_NoCheck>(a) ||
      Omb_InsertChecks_annot_as<Omb_InsertChecks_FatBound>(a) ||
      Omb_InsertChecks_annot_as<Omb_InsertChecks_ThinBound>(a))
    return false;
  if (Omb_InsertChecks_annot_as<Omb_InsertChecks_NullOnly>(a) ||
      Omb_InsertChecks_annot_as<Omb_InsertChecks_NullAndFatBound>(a) ||
      Omb_InsertChecks_annot_as<Omb_InsertChecks_NullAndThinBound>(a))
    return true;
  Omb_Warn_impos_loc2(e->loc, "Toc: do_null_check");
}

// ---------------------------------------------------------------------------
// Lvalues buried in casts, member selections and statement expressions

void Omb_Toc_lvalue_assign(exp_t e, list_t<var_t> fields, Omb_Toc_lvalue_fn_t f, void *f_env) {
  // Moves operation f inward to the real lvalue. Selections passed on the way are pushed on the
  // front of fields, so for x.a.b the list ends as a, b and f receives x.a.b rebuilt from x. For a
  // statement expression ending in x, with .a outside, the operation lands on x.a inside it.
  for (;;) {
    if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) {
      e = c->e;
      continue;
    }
    if (auto *m = Omb_Absyn_dyn<Omb_Absyn_AggrMember_e>(e->r)) {
      e->r = m->e->r;
      fields = Omb_new<Omb_List_List<var_t>>(m->field, fields);
      continue;
    }
    if (auto *s = Omb_Absyn_dyn<Omb_Absyn_StmtExp_e>(e->r)) {
      Omb_Toc_lvalue_assign_stmt(s->s, fields, f, f_env);
      return;
    }
    break;
  }
  // The copy is needed because e->r is overwritten with a result that contains the operand;
  // without it the tree would refer to itself.
  exp_t copy = Omb_Absyn_copy_exp(e);
  for (auto *l = fields; l; l = l->tl) copy = Omb_Toc_member_exp(copy, l->hd, copy->loc);
  e->r = f(copy, f_env)->r;
}

// The value of a statement expression is its last expression, so the search follows the second
// half of a sequence and the body of a declaration. A statement ending in anything else has no
// lvalue to work on.
void Omb_Toc_lvalue_assign_stmt(stmt_t s, list_t<var_t> fields, Omb_Toc_lvalue_fn_t f, void *f_env) {
  if (auto *q = Omb_Absyn_dyn<Omb_Absyn_Seq_s>(s->r)) return Omb_Toc_lvalue_assign_stmt(q->s2, fields, f, f_env);
  if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r)) return Omb_Toc_lvalue_assign_stmt(d->s, fields, f, f_env);
  if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Exp_s>(s->r)) return Omb_Toc_lvalue_assign(x->e, fields, f, f_env);
  Omb_Toc_toc_impos("lvalue_assign_stmt: ", s);
}

exp_t Omb_Toc_assignop_lvalue(exp_t e, void *op_and_e2) {
  auto *a = static_cast<Omb_Toc_assignop_arg_t>(op_and_e2);
  return Omb_Absyn_assignop_exp(e, a->f0, a->f1, 0);
}

exp_t Omb_Toc_address_lvalue(exp_t e, void *) { return Omb_Absyn_address_exp(e, 0); }

exp_t Omb_Toc_incr_lvalue(exp_t e, void *incrementor) {
  return Omb_Absyn_increment_exp(e, *static_cast<incrementor_t *>(incrementor), 0);
}

// Returns an expression for the address of e and may change e on the way, so callers must use the
// result. *p gives p, (T)x gives (T *)&x, and a statement expression keeps its node while its
// final expression becomes an address. Anything else must be an lvalue.
exp_t Omb_Toc_push_address_exp(exp_t e) {
  if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Deref_e>(e->r)) return d->e;
  if (auto *s = Omb_Absyn_dyn<Omb_Absyn_StmtExp_e>(e->r)) {
    Omb_Toc_push_address_stmt(s->s);
    return e;
  }
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) {
    c->e = Omb_Toc_push_address_exp(c->e);
    c->t = Omb_Absyn_cstar_type(c->t, Omb_Toc_mt_tq);
    return e;
  }
  if (Omb_Absyn_is_lvalue(e)) return Omb_Absyn_address_exp(e, 0);
  Omb_Toc_toc_impos("can't take & of exp ", e);
}

void Omb_Toc_push_address_stmt(stmt_t s) {
  if (auto *q = Omb_Absyn_dyn<Omb_Absyn_Seq_s>(s->r)) return Omb_Toc_push_address_stmt(q->s2);
  if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r)) return Omb_Toc_push_address_stmt(d->s);
  if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Exp_s>(s->r)) {
    x->e = Omb_Toc_push_address_exp(x->e);
    return;
  }
  Omb_Toc_toc_impos("can't take & of stmt ", s);
}
