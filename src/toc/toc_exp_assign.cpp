// Translation to C of the expressions that write through an lvalue: assignments, increments, address-of and swap.
#include "kinds.h"
#include "tcutil.h"
#include "toc_exp_forms.h"

namespace {

using namespace omb_toc_exp;

// The flag is on only while the target itself is translated: member_to_c and arrow_to_c read it
// through Omb_Toc_in_lhs when they build a tag check. It is cleared rather than restored, so a
// right operand must be translated after this call, not inside it. e1 is rewritten in place.
void translate_target(Omb_Toc_env_t env, exp_t e1) {
  Omb_Toc_set_lhs(env, true);
  Omb_Toc_exp_to_c(env, e1);
  Omb_Toc_set_lhs(env, false);
}

// The operator of an assignment is optional, and null stands for a plain =, so a compound one has
// to be boxed.
opt_t<primop_t> op_opt(primop_t p) { return Omb_new<Omb_Core_Opt<primop_t>>(p); }

// The translated polymorphic member e1 as an lvalue of its instance's C type
// t1: *(T *)&member. An update in place (x.f += n, ++x.f) works on that, so
// that the arithmetic is the instance's and not the declared C type's.
exp_t poly_target(exp_t e1, type_t t1) {
  // An e1 that is still an lvalue has not been cast yet, as happens when arrow_to_c leaves a
  // written member alone. One that is no longer an lvalue already carries its cast and must not
  // get a second.
  exp_t at = Omb_Absyn_is_lvalue(e1) ? Omb_Toc_cast_it(Omb_Toc_typ_to_c(t1), e1) : e1;
  return Omb_Absyn_deref_exp(Omb_Toc_push_address_exp(at), 0);
}

}  // namespace

namespace omb_toc_exp {

bool assignop_to_c(Omb_Toc_env_t env, exp_t e, bool *skip_exit_check) {
  auto *a = static_cast<Omb_Absyn_AssignOp_e *>(e->r);
  exp_t e1 = a->e1, e2 = a->e2;
  // The dialect types are saved first, because translation rewrites the operand nodes in place and
  // may replace their types as well.
  type_t t1 = e1->topt, t2 = e2->topt;
  int tag = 0;
  type_t mem_type = nullptr;
  // This test and the next one match the dialect form of e1, so both come before any translation.
  // Here the helper gets translated operands but the saved dialect types, with the tag and member
  // type found by the test.
  if (Omb_Toc_is_tagged_union_project(e1, &tag, &mem_type, true)) {
    translate_target(env, e1);
    Omb_Toc_exp_to_c(env, e2);
    e->r = Omb_Toc_tagged_union_assignop(e1, t1, a->op, e2, t2, tag, mem_type);
    return false;
  }
  type_t ptr_type = Omb_Absyn_void_type, elt_type = Omb_Absyn_void_type;
  int is_fat = 0;
  // A store through a zero-terminated pointer is handed over whole, with e1 and e2 still
  // untranslated, so neither may be translated before this point.
  if (Omb_Tcutil_is_zero_ptr_deref(e1, &ptr_type, &is_fat, &elt_type)) {
    Omb_Toc_zero_ptr_assign_to_c(env, e, e1, a->op, e2, ptr_type, is_fat != 0, elt_type);
    *skip_exit_check = true;
    return false;
  }
  // Asked before translation, which may turn the member into a cast that no longer looks like a
  // projection.
  bool poly = Omb_Toc_is_poly_project(e1);
  translate_target(env, e1);
  Omb_Toc_exp_to_c(env, e2);
  if (a->op != nullptr) {
    type_t elt = Omb_Absyn_void_type;
    // C has no operator for a fat pointer, so the run time updates it through its address. The
    // change counts elements, and a subtraction is a negated addition: p -= 3 becomes a call with
    // &p, the element size and -3.
    if (Omb_Tcutil_is_fat_pointer_type_elt(e->topt, &elt)) {
      exp_t change;
      if (a->op->v == Omb_Absyn_Plus)
        change = e2;
      else if (a->op->v == Omb_Absyn_Minus)
        change = Omb_Absyn_prim1_exp(Omb_Absyn_Minus, e2, 0);
      else
        Omb_Toc_toc_impos("bad t ? pointer arithmetic");
      e->r = Omb_Toc_fncall_exp_r(
          Omb_Toc__fat_ptr_inplace_plus_e,
          Omb_bounded<exp_t>::of({Omb_Toc_push_address_exp(e1), sizeof_exp(Omb_Toc_typ_to_c(elt)), change}));
      return false;
    }
    if (Omb_Tcutil_is_zero_pointer_type_elt(e->topt, &elt)) {
      // Only += has a translation for a thin zero-terminated pointer; every other operator stops
      // here.
      if (a->op->v != Omb_Absyn_Plus) Omb_Toc_toc_impos("bad zero-terminated pointer arithmetic");
      // The run time moves the pointer it is given the address of.
      exp_t where = Omb_Toc_push_address_exp(e1);
      // The char routine needs no element size. The general one takes it as first argument, and
      // its result is cast back to the C pointer type of the target.
      if (Omb_Toc_isCharStar(e1)) {
        e->r = Omb_Toc_fncall_exp_r(Omb_Toc__zero_arr_inplace_plus_char_e, Omb_bounded<exp_t>::of({where, e2}));
      } else {
        type_t ct1 = Omb_Toc_typ_to_c(t1);
        e->r = Omb_Toc_cast_it_r(ct1,
                                 rt_call(Omb_Toc__zero_arr_inplace_plus_other_e, {sizeof_exp(c_elt(ct1)), where, e2}));
      }
      return false;
    }
  }
  if (poly && a->op != nullptr) {
    e->r = Omb_Absyn_assignop_exp(poly_target(e1, t1), a->op, e2, 0)->r;
    return false;
  }
  if (poly) {
    // The old contents of e2 move to a fresh node because e2 is overwritten with a cast of them;
    // casting e2 itself would make the node its own operand. The assignment still points at e2 and
    // so picks up the cast.
    exp_t old = Omb_Absyn_new_exp(e2->r, e2->loc);
    old->topt = e2->topt;
    e2->r = Omb_Toc_cast_it_r(Omb_Toc_void_star_type(), old);
  }
  // When translation has left a target C cannot assign to, the assignment is pushed down into e1,
  // with the operator and right side passed along, and e then becomes the rewritten e1. An
  // ordinary lvalue needs nothing more, since its operands were changed in place.
  if (!Omb_Absyn_is_lvalue(e1)) {
    Omb_Toc_lvalue_assign(e1, nullptr, Omb_Toc_assignop_lvalue,
                          Omb_new<Omb_Core_pair<opt_t<primop_t>, exp_t>>(a->op, e2));
    *e = *e1;
  }
  return false;
}

bool increment_to_c(Omb_Toc_env_t env, exp_t e, bool *skip_exit_check) {
  auto *in = static_cast<Omb_Absyn_Increment_e *>(e->r);
  exp_t e1 = in->e;
  type_t t1 = e1->topt;
  bool down = in->inc == Omb_Absyn_PreDec || in->inc == Omb_Absyn_PostDec;
  const char *word = down ? "decrement" : "increment";
  type_t ptr_type = Omb_Absyn_void_type, elt_type = Omb_Absyn_void_type;
  int is_fat = 0;
  if (Omb_Tcutil_is_zero_ptr_deref(e1, &ptr_type, &is_fat, &elt_type))
    Omb_Warn_impos_loc2(e->loc, "in-place ", word, " is not supported when ",
                        "dereferencing a zero-terminated pointer");
  int tag = 0;
  type_t mem_type = nullptr;
  if (Omb_Toc_is_tagged_union_project(e1, &tag, &mem_type, true)) {
    // ++x.f on a tagged member is rewritten as x.f += 1, and --x.f as x.f -= 1, then translated
    // again from the top by way of assignop_to_c. That works because e1 is still untranslated
    // here. The constant needs its type set by hand, since assignop_to_c reads it. The postfix
    // forms are refused: an assignment yields the new value, not the old one.
    exp_t one = Omb_Absyn_signed_int_exp(1, 0);
    one->topt = Omb_Absyn_sint_type;
    primop_t op;
    if (in->inc == Omb_Absyn_PreInc)
      op = Omb_Absyn_Plus;
    else if (in->inc == Omb_Absyn_PreDec)
      op = Omb_Absyn_Minus;
    else
      Omb_Warn_impos_loc2(e->loc, "in-place post", word, " is not supported on @tagged union members");
    e->r = Omb_Absyn_assignop_exp(e1, op_opt(op), one, 0)->r;
    Omb_Toc_exp_to_c(env, e);
    *skip_exit_check = true;
    return false;
  }
  bool poly = Omb_Toc_is_poly_project(e1);
  translate_target(env, e1);
  type_t elt = Omb_Absyn_void_type;
  // All four forms become one call with a step of 1 or -1; the postfix ones differ only in the
  // routine called. So p-- passes &p, the element size and -1 to the post routine.
  if (Omb_Tcutil_is_fat_pointer_type_elt(e->topt, &elt)) {
    bool post = in->inc == Omb_Absyn_PostInc || in->inc == Omb_Absyn_PostDec;
    exp_t f = post ? Omb_Toc__fat_ptr_inplace_plus_post_e : Omb_Toc__fat_ptr_inplace_plus_e;
    e->r =
        Omb_Toc_fncall_exp_r(f, Omb_bounded<exp_t>::of({Omb_Toc_push_address_exp(e1), sizeof_exp(Omb_Toc_typ_to_c(elt)),
                                                        Omb_Absyn_signed_int_exp(down ? -1 : 1, 0)}));
    return false;
  }
  if (Omb_Tcutil_is_zero_pointer_type_elt(e->topt, &elt)) {
    if (in->inc == Omb_Absyn_PostInc) {
      exp_t where = Omb_Toc_push_address_exp(e1);
      if (Omb_Toc_isCharStar(e1)) {
        e->r = Omb_Toc_fncall_exp_r(Omb_Toc__zero_arr_inplace_plus_post_char_e,
                                    Omb_bounded<exp_t>::of({where, Omb_Absyn_signed_int_exp(1, 0)}));
      } else {
        type_t ct1 = Omb_Toc_typ_to_c(t1);
        e->r = Omb_Toc_cast_it_r(ct1, rt_call(Omb_Toc__zero_arr_inplace_plus_post_other_e,
                                              {sizeof_exp(c_elt(ct1)), where, Omb_Absyn_signed_int_exp(1, 0)}));
      }
    } else if (in->inc == Omb_Absyn_PreInc) {
      // ++p becomes a statement expression: x = &p; if (*x != 0 && **x != 0) ++*x; else throw; *x.
      // Holding the address in x evaluates the operand once. A pointer already at its terminator
      // is not moved: in "ab", stepping from 'b' reaches the terminator, and the next ++ throws.
      qvar_t x = Omb_Toc_temp_var();
      type_t xt = Omb_Absyn_cstar_type(Omb_Toc_typ_to_c(e->topt), Omb_Toc_mt_tq);
      auto xv = [&] { return Omb_Absyn_var_exp(x, 0); };
      exp_t zero = Omb_Absyn_int_exp(Omb_Absyn_None, 0, 0);
      exp_t test = Omb_Absyn_neq_exp(Omb_Absyn_deref_exp(Omb_Absyn_deref_exp(xv(), 0), 0), zero, 0);
      // The null test goes on the left of the &&, so that a null pointer fails before it is
      // dereferenced.
      if (Omb_Toc_do_null_check(e))
        test = Omb_Absyn_and_exp(Omb_Absyn_neq_exp(Omb_Absyn_deref_exp(xv(), 0), zero, 0), test, 0);
      stmt_t bump = Omb_Absyn_exp_stmt(Omb_Absyn_increment_exp(Omb_Absyn_deref_exp(xv(), 0), Omb_Absyn_PreInc, 0), 0);
      stmt_t fail = Omb_Absyn_exp_stmt(Omb_Toc_fncall_exp_dl(Omb_Toc__throw_arraybounds_e, Omb_bounded<exp_t>()), 0);
      stmt_t body = Omb_Absyn_seq_stmt(Omb_Absyn_ifthenelse_stmt(test, bump, fail, 0),
                                       Omb_Absyn_exp_stmt(Omb_Absyn_deref_exp(xv(), 0), 0), 0);
      e->r = Omb_Toc_stmt_exp_r(Omb_Absyn_declare_stmt(x, xt, Omb_Toc_push_address_exp(e1), body, 0));
    } else {
      Omb_Toc_toc_impos("in-place ", word, " of a thin zero-terminated pointer");
    }
    // True tells the caller that the check annotation of e has been dealt with here.
    return true;
  }
  if (poly) {
    e->r = Omb_Absyn_increment_exp(poly_target(e1, t1), in->inc, 0)->r;
    return false;
  }
  // As in assignop_to_c, a target that is not a C lvalue has the increment pushed into it and e
  // takes over the result. Otherwise the ++ or -- stays as it is.
  if (elt == Omb_Absyn_void_type && !Omb_Absyn_is_lvalue(e1)) {
    Omb_Toc_lvalue_assign(e1, nullptr, Omb_Toc_incr_lvalue, Omb_new<incrementor_t>(in->inc));
    *e = *e1;
  }
  return false;
}

void address_to_c(Omb_Toc_env_t env, exp_t e) {
  exp_t e1 = static_cast<Omb_Absyn_Address_e *>(e->r)->e;
  // A member written through an arrow stays uncast, so its address has the
  // C type of the declared member: it is cast to the instance's.
  bool poly = Omb_Toc_is_poly_project(e1);
  translate_target(env, e1);
  // The address of a non-lvalue cannot be taken in C, so the & is moved inside e1. After that e1
  // is itself the address, and e becomes just a cast of it to the wanted pointer type.
  if (!Omb_Absyn_is_lvalue(e1)) {
    Omb_Toc_lvalue_assign(e1, nullptr, Omb_Toc_address_lvalue, reinterpret_cast<void *>(1));
    e->r = Omb_Toc_cast_it_r(Omb_Toc_typ_to_c(e->topt), e1);
  } else if (poly || Omb_Kinds_kind_leq(Omb_Kinds_ak, Omb_Tcutil_type_kind(e1->topt))) {
    e->r = Omb_Toc_cast_it_r(Omb_Toc_typ_to_c(e->topt), e1);
  }
}

// Each operand's address is taken once, so that an operand with side effects
// (a[i++]) is evaluated once: p1 = &e1, p2 = &e2, then the two stores.
void swap_to_c(Omb_Toc_env_t env, exp_t e) {
  auto *s = static_cast<Omb_Absyn_Swap_e *>(e->r);
  type_t t1 = s->e1->topt, t2 = s->e2->topt;
  if (!Omb_Tcutil_is_boxed(t1) && !Omb_Tcutil_is_pointer_type(t1))
    Omb_Toc_toc_impos("Swap_e: is_pointer_or_boxed: not a pointer or boxed type");
  translate_target(env, s->e1);
  translate_target(env, s->e2);
  seg_t loc = e->loc;
  type_t ct1 = Omb_Toc_typ_to_c(t1), ct2 = Omb_Toc_typ_to_c(t2);
  // Fresh names keep the temporaries from clashing with variables used in either operand.
  qvar_t p1 = Omb_Toc_temp_var(), p2 = Omb_Toc_temp_var(), x = Omb_Toc_temp_var();
  auto at = [&](qvar_t p) { return Omb_Absyn_deref_exp(Omb_Absyn_var_exp(p, loc), loc); };
  stmt_t stores =
      Omb_Absyn_seq_stmt(Omb_Absyn_exp_stmt(Omb_Absyn_assign_exp(at(p1), at(p2), loc), loc),
                         Omb_Absyn_exp_stmt(Omb_Absyn_assign_exp(at(p2), Omb_Absyn_var_exp(x, loc), loc), loc), loc);
  // The block is built from the inside out, so the declarations run in the reverse of the order
  // written here: p1, p2, then x = *p1, then *p1 = *p2 and *p2 = x. x must be read before the
  // first store overwrites *p1.
  stmt_t body = Omb_Absyn_declare_stmt(x, ct1, at(p1), stores, loc);
  body =
      Omb_Absyn_declare_stmt(p2, Omb_Absyn_cstar_type(ct2, Omb_Toc_mt_tq), Omb_Toc_push_address_exp(s->e2), body, loc);
  body =
      Omb_Absyn_declare_stmt(p1, Omb_Absyn_cstar_type(ct1, Omb_Toc_mt_tq), Omb_Toc_push_address_exp(s->e1), body, loc);
  e->r = Omb_Toc_stmt_exp_r(body);
}

}  // namespace omb_toc_exp
