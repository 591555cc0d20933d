// Translation to C of expressions: the frame every form passes through, constants, primitive operators and the small forms.
#include "evexp.h"
#include "insert_checks.h"
#include "list.h"
#include "tcutil.h"
#include "toc_exp_forms.h"
#include "unify.h"

namespace omb_toc_exp {

// A non-pointer gives a null p, which callers test before using the rest. For a pointer, a null
// bound is what the callers take to mean fat, and a non-null bound means thin.
PtrFacts ptr_facts(type_t t) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  if (p == nullptr) return {nullptr, nullptr, false, false};
  return {p, Omb_Tcutil_get_bounds_exp_constrain(Omb_Absyn_bounds_one(), p->bounds, 1),
          Omb_Tcutil_force_type2bool(0, p->zero_term) != 0, Omb_Tcutil_force_type2bool(0, p->nullable) != 0};
}

exp_t sizeof_exp(type_t t) { return Omb_Absyn_sizeoftype_exp(t, 0); }

exp_t rt_call(exp_t f, std::initializer_list<exp_t> args) { return Omb_Toc_fncall_exp_dl(f, args); }

// The result is still a source type, so callers pass it through Omb_Toc_typ_to_c before taking its
// size.
type_t c_elt(type_t t) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  return p ? p->elt_type : t;
}

}  // namespace omb_toc_exp

using namespace omb_toc_exp;

namespace {

// Check insertion writes the shared NoCheck annotation, which is tried by
// its address before the cast that finds any other.
bool consumed_at_entry(const Omb_Exn *a) {
  // Any other annotation is a check that the branch translating the expression must account for,
  // or Omb_Toc_exp_to_c reports an internal error at its end.
  return a == &Omb_Absyn_EmptyAnnot_val || a == &Omb_InsertChecks_NoCheck_val ||
         Omb_InsertChecks_annot_as<Omb_InsertChecks_NoCheck>(a) != nullptr;
}

// Only null constants change. A thin null is plain zero, while a fat null must be a whole fat
// value: a static initialiser at top level, where C allows no call, and a call elsewhere.
void const_to_c(Omb_Toc_env_t env, exp_t e, type_t old_type, Omb_Absyn_Const_e *c) {
  if (c->c.tag != Omb_Absyn_Null_c_tag) return;
  ptrbound_t b = Omb_Tcutil_get_pointer_bounds(old_type);
  if (b == nullptr) throw Omb_Null_Exception();
  if (Omb_Tcutil_get_bounds_exp_constrain(Omb_Absyn_bounds_one(), b, 1) != nullptr) {
    // This node is shared by the whole translation, so code may replace e->r but must not write
    // through it.
    e->r = &Omb_Toc_zero_exp;
  } else if (Omb_Toc_is_toplevel(env)) {
    e->r = Omb_Toc_make_toplevel_dyn_arr(old_type, Omb_Absyn_signed_int_exp(0, 0), Omb_Absyn_signed_int_exp(0, 0))->r;
  } else {
    exp_t z = Omb_Absyn_signed_int_exp(0, 0);
    e->r = Omb_Toc_fncall_exp_r(Omb_Toc__tag_fat_e, Omb_bounded<exp_t>::of({z, z, z}));
  }
}

// A fat operand of a comparison: its current position as a thin C pointer to elt.
void fat_to_curr(exp_t x, type_t elt) {
  type_t cp = Omb_Absyn_cstar_type(Omb_Toc_typ_to_c(elt), Omb_Toc_mt_tq);
  // The old contents move to a new node first. x is overwritten in place, and a member access
  // built on x itself would make the tree contain itself.
  exp_t old = Omb_Absyn_new_exp(x->r, x->loc);
  old->topt = x->topt;
  x->r = Omb_Toc_cast_it_r(cp, Omb_Toc_member_exp(old, Omb_Toc_curr_sp, 0));
  x->topt = cp;
}

// Expects e1 already translated, with t1 its type from before that. How much is known statically
// decides the form: a fat pointer needs a run-time call, a zero-terminated one a call that also
// takes the static bound, and other thin pointers use the bound directly.
void numelts_to_c(exp_t e, exp_t e1, type_t t1) {
  type_t t = Omb_Absyn_compress(e1->topt);
  PtrFacts f = ptr_facts(t);
  if (f.p == nullptr) Omb_Toc_toc_impos("numelts primop applied to non-pointer ", t);
  type_t elt = f.p->elt_type;
  if (f.bound == nullptr) {
    e->r =
        Omb_Toc_fncall_exp_r(Omb_Toc__get_fat_size_e, Omb_bounded<exp_t>::of({e1, sizeof_exp(Omb_Toc_typ_to_c(elt))}));
  } else if (f.zt) {
    if (Omb_Toc_isCharStar(e1))
      e->r = Omb_Toc_fncall_exp_r(Omb_Toc__get_zero_arr_size_char_e, Omb_bounded<exp_t>::of({e1, f.bound}));
    else
      e->r = Omb_Toc_fncall_exp_r(Omb_Toc__get_zero_arr_size_other_e,
                                  Omb_bounded<exp_t>::of({sizeof_exp(Omb_Toc_typ_to_c(c_elt(t1))), e1, f.bound}));
  } else if (f.nullable) {
    if (!Omb_Evexp_c_can_eval(f.bound)) Omb_Warn_err2(e->loc, "can't calculate numelts");
    // A null pointer has no elements, so a nullable pointer with bound 4 becomes e1 ? 4 : 0.
    e->r = Omb_Toc_conditional_exp_r(e1, f.bound, Omb_Absyn_uint_exp(0, 0));
  } else {
    e->r = f.bound->r;
  }
}

// The right operand of a difference of thin pointers whose element types
// differ in C (they are coercible, as int and int *, or char and int): C
// subtracts only pointers to compatible types, so it is taken as a pointer of
// the left operand's type, and the difference counts the left one's elements.
void thin_difference_to_c(exp_t e2, type_t t1, type_t t2) {
  if (e2 == nullptr) return;  // a negation
  auto *p1 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t1));
  auto *p2 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t2));
  if (p1 == nullptr || p2 == nullptr) return;
  // The comparison is made on the C types, because different source types can become the same C
  // type and then need no cast.
  if (Omb_Tcutil_typecmp(Omb_Toc_typ_to_c(p1->elt_type), Omb_Toc_typ_to_c(p2->elt_type)) == 0) return;
  type_t c1 = Omb_Toc_typ_to_c(t1);
  exp_t old = Omb_Absyn_new_exp(e2->r, e2->loc);
  old->topt = e2->topt;
  // For an int pointer at 1008 minus a char pointer at 1000, the right side becomes an int pointer
  // and the result is 2 with 4-byte ints.
  e2->r = Omb_Toc_cast_it_r(c1, old);
  e2->topt = c1;
}

void primop_to_c(Omb_Toc_env_t env, exp_t e, Omb_Absyn_Primop_e *p) {
  // The source types are collected before the operands are translated, since translation can
  // overwrite an operand's type and the cases below must still tell fat from thin.
  list_t<type_t> types = Omb_List_map(Omb_Toc_get_omb_type, p->es);
  for (auto *l = p->es; l; l = l->tl) Omb_Toc_exp_to_c(env, l->hd);
  exp_t e1 = p->es ? p->es->hd : nullptr;
  exp_t e2 = p->es && p->es->tl ? p->es->tl->hd : nullptr;
  type_t t1 = types ? types->hd : nullptr;
  type_t t2 = types && types->tl ? types->tl->hd : nullptr;
  switch (p->op) {
    case Omb_Absyn_Plus: {
      PtrFacts f = ptr_facts(t1);
      // Ordinary addition has the same meaning in C, and the operands are already translated in
      // place.
      if (f.p == nullptr) return;
      // Fat and zero-terminated additions turn into calls, which a static initialiser cannot hold.
      if (Omb_Toc_is_toplevel(env)) Omb_Toc_unimp(Omb_lit("can't do pointer arithmetic at top-level"));
      type_t elt = f.p->elt_type;
      if (f.bound == nullptr) {
        // The count e2 is in elements, so the element size goes along for scaling. A thin pointer
        // that is not zero-terminated reaches neither branch and keeps C's own addition.
        e->r = Omb_Toc_fncall_exp_r(Omb_Toc__fat_ptr_plus_e,
                                    Omb_bounded<exp_t>::of({e1, sizeof_exp(Omb_Toc_typ_to_c(elt)), e2}));
      } else if (f.zt) {
        if (Omb_Toc_isCharStar(e1))
          e->r = Omb_Toc_fncall_exp_r(Omb_Toc__zero_arr_plus_char_e, Omb_bounded<exp_t>::of({e1, f.bound, e2}));
        else
          e->r =
              Omb_Toc_fncall_exp_r(Omb_Toc__zero_arr_plus_other_e,
                                   Omb_bounded<exp_t>::of({sizeof_exp(Omb_Toc_typ_to_c(c_elt(t1))), e1, f.bound, e2}));
      }
      return;
    }
    case Omb_Absyn_Minus: {
      type_t elt = Omb_Absyn_void_type;
      // Thin pointer differences, plain numbers and unary minus all leave through this branch.
      if (!Omb_Tcutil_is_fat_pointer_type_elt(t1, &elt)) {
        thin_difference_to_c(e2, t1, t2);
        return;
      }
      exp_t size = sizeof_exp(Omb_Toc_typ_to_c(elt));
      if (Omb_Tcutil_is_fat_ptr(t2)) {
        // The difference of the current positions counts bytes, and is signed;
        // the element size is made signed too, so that a negative difference
        // is not divided as an unsigned number.
        type_t ucp = Omb_Absyn_cstar_type(Omb_Absyn_uchar_type, Omb_Toc_mt_tq);
        for (exp_t x : {e1, e2}) {
          exp_t old = Omb_Absyn_new_exp(x->r, x->loc);
          old->topt = x->topt;
          x->r = Omb_Toc_aggrmember_exp_r(old, Omb_Toc_curr_sp);
          x->topt = ucp;
        }
        // e is about to become the division, so the subtraction has to live on in a copy.
        // Positions 1000 and 1008 with 4-byte elements give -8 / 4 = -2.
        e->r = Omb_Absyn_divide_exp(Omb_Absyn_copy_exp(e), Omb_Toc_cast_it(Omb_Absyn_sint_type, size), 0)->r;
      } else {
        // Subtracting an integer is adding its negation: p - 3 with 4-byte elements passes p, 4
        // and -3.
        e->r = Omb_Toc_fncall_exp_r(Omb_Toc__fat_ptr_plus_e,
                                    Omb_bounded<exp_t>::of({e1, size, Omb_Absyn_prim1_exp(Omb_Absyn_Minus, e2, 0)}));
      }
      return;
    }
    case Omb_Absyn_Eq:
    case Omb_Absyn_Neq:
    case Omb_Absyn_Gt:
    case Omb_Absyn_Lt:
    case Omb_Absyn_Gte:
    case Omb_Absyn_Lte:
    case Omb_Absyn_UGt:
    case Omb_Absyn_ULt:
    case Omb_Absyn_UGte:
    case Omb_Absyn_ULte: {
      type_t elt = Omb_Absyn_void_type;
      if (Omb_Tcutil_is_fat_pointer_type_elt(t1, &elt)) fat_to_curr(e1, elt);
      type_t ignored = Omb_Absyn_void_type;
      // The right side is cast to the left side's element type, not its own, so that C compares
      // two pointers of compatible type.
      if (Omb_Tcutil_is_fat_pointer_type_elt(t2, &ignored)) fat_to_curr(e2, elt);
      return;
    }
    case Omb_Absyn_Numelts: numelts_to_c(e, e1, t1); return;
    case Omb_Absyn_Tagof:
      // The operand is read as the address of an unsigned tag, so the tag must lie at the very
      // start of what e1 points to.
      e->r =
          Omb_Toc_deref_exp_r(Omb_Toc_cast_it(Omb_Absyn_cstar_type(Omb_Absyn_uint_type, Omb_Absyn_const_tqual(0)), e1));
      return;
    default: return;
  }
}

// An instantiation matters in C only when it changes the C type. The value then goes through a
// temporary of the new type, ({ T x = (T)e; x; }); otherwise the node stays and just its operand
// is translated.
void instantiate_to_c(Omb_Toc_env_t env, exp_t e, Omb_Absyn_Instantiate_e *in) {
  Omb_Toc_exp_to_c(env, in->e);
  type_t ct = Omb_Toc_typ_to_c(e->topt);
  if (Omb_Tcutil_typecmp(ct, Omb_Toc_typ_to_c(in->e->topt)) == 0) return;
  auto [x, xe] = Omb_Toc_temp_var_and_exp();
  stmt_t s =
      Omb_Absyn_declare_stmt(x, ct, Omb_Toc_array_to_ptr_cast(ct, in->e), Omb_Absyn_exp_stmt(xe, e->loc), e->loc);
  e->r = Omb_Toc_stmt_exp_r(s);
}

// The condition is evaluated only when the form asks for a run-time test. In the other case the
// whole assertion becomes the constant 1 and the condition is not in the output.
void assert_to_c(Omb_Toc_env_t env, exp_t e, type_t old_type, Omb_Absyn_Assert_e *a) {
  if (!a->at_form && a->second_flag) {
    Omb_Toc_exp_to_c(env, a->e);
    // The throwing call is the false arm of a conditional, cond ? 1 : (T)throw(), so it needs the
    // expression's C type to fit there.
    exp_t thrown = Omb_Toc_array_to_ptr_cast(Omb_Toc_typ_to_c(old_type),
                                             Omb_Toc_fncall_exp_dl(Omb_Toc__throw_assert_e, Omb_bounded<exp_t>()));
    e->r = Omb_Toc_conditional_exp_r(a->e, Omb_Absyn_signed_int_exp(1, 0), thrown);
  } else {
    e->r = Omb_Absyn_signed_int_exp(1, 0)->r;
  }
}

}  // namespace

// Rewrites e in place, children included, and returns nothing, so a node must not be translated
// twice unless its translated form passes through unchanged. A type on e is a precondition.
// Branches usually leave that type as the source type, which parents still consult.
void Omb_Toc_exp_to_c(Omb_Toc_env_t env, exp_t e) {
  if (e->topt == nullptr) Omb_Warn_impos_loc2(e->loc, "exp_to_c: no type for ", e);
  // Saved before the switch, because a branch may replace e->topt.
  type_t old_type = e->topt;
  bool consumed = consumed_at_entry(e->annot);
  bool skip_exit_check = false;
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Const_e::tag_value: const_to_c(env, e, old_type, static_cast<Omb_Absyn_Const_e *>(r)); break;
    case Omb_Absyn_Var_e::tag_value:
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value: break;
    case Omb_Absyn_Pragma_e::tag_value: e->r = &Omb_Toc_zero_exp; break;
    case Omb_Absyn_Primop_e::tag_value: primop_to_c(env, e, static_cast<Omb_Absyn_Primop_e *>(r)); break;
    case Omb_Absyn_AssignOp_e::tag_value:
      // The callee reports whether it used the inserted check. Through the flag it can also waive
      // the test at the end.
      if (assignop_to_c(env, e, &skip_exit_check)) consumed = true;
      break;
    case Omb_Absyn_Increment_e::tag_value:
      if (increment_to_c(env, e, &skip_exit_check)) consumed = true;
      break;
    case Omb_Absyn_Address_e::tag_value: address_to_c(env, e); break;
    case Omb_Absyn_Swap_e::tag_value: swap_to_c(env, e); break;
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(r);
      Omb_Toc_exp_to_c(env, c->e1);
      Omb_Toc_exp_to_c(env, c->e2);
      Omb_Toc_exp_to_c(env, c->e3);
      break;
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_And_e *>(r);
      Omb_Toc_exp_to_c(env, a->e1);
      Omb_Toc_exp_to_c(env, a->e2);
      break;
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *o = static_cast<Omb_Absyn_Or_e *>(r);
      Omb_Toc_exp_to_c(env, o->e1);
      Omb_Toc_exp_to_c(env, o->e2);
      break;
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *q = static_cast<Omb_Absyn_SeqExp_e *>(r);
      Omb_Toc_exp_to_c(env, q->e1);
      Omb_Toc_exp_to_c(env, q->e2);
      break;
    }
    // Calls, dereferences, arrows and subscripts mark the check as consumed themselves, since
    // their helpers take charge of the annotation.
    case Omb_Absyn_FnCall_e::tag_value:
      consumed = true;
      fncall_to_c(env, e);
      break;
    case Omb_Absyn_Throw_e::tag_value: throw_to_c(env, e, old_type); break;
    case Omb_Absyn_NoInstantiate_e::tag_value:
      Omb_Toc_exp_to_c(env, static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e);
      break;
    // C does not evaluate the operand, but it must still be translated so that the size is that of
    // its C form.
    case Omb_Absyn_Sizeofexp_e::tag_value: Omb_Toc_exp_to_c(env, static_cast<Omb_Absyn_Sizeofexp_e *>(r)->e); break;
    case Omb_Absyn_Extension_e::tag_value: Omb_Toc_exp_to_c(env, static_cast<Omb_Absyn_Extension_e *>(r)->e); break;
    case Omb_Absyn_Instantiate_e::tag_value: instantiate_to_c(env, e, static_cast<Omb_Absyn_Instantiate_e *>(r)); break;
    case Omb_Absyn_Cast_e::tag_value:
      if (cast_to_c(env, e)) consumed = true;
      break;
    case Omb_Absyn_New_e::tag_value: new_to_c(env, e); break;
    case Omb_Absyn_Malloc_e::tag_value: malloc_to_c(env, e); break;
    case Omb_Absyn_Array_e::tag_value:
    case Omb_Absyn_Comprehension_e::tag_value:
    case Omb_Absyn_ComprehensionNoinit_e::tag_value:
    case Omb_Absyn_Aggregate_e::tag_value:
    case Omb_Absyn_AnonStruct_e::tag_value:
    case Omb_Absyn_Datatype_e::tag_value: initializer_to_c(env, e); break;
    case Omb_Absyn_Sizeoftype_e::tag_value:
      e->r = Omb_Toc_sizeoftype_exp_r(Omb_Toc_typ_to_c(static_cast<Omb_Absyn_Sizeoftype_e *>(r)->t));
      break;
    case Omb_Absyn_Offsetof_e::tag_value: {
      auto *o = static_cast<Omb_Absyn_Offsetof_e *>(r);
      e->r = Omb_Absyn_mk<Omb_Absyn_Offsetof_e>(Omb_Toc_typ_to_c(o->t), o->fields);
      break;
    }
    case Omb_Absyn_Deref_e::tag_value:
      consumed = true;
      // The helper rewrites the pointer operand in place, so the surrounding dereference remains
      // valid and the result code can be ignored.
      Omb_Toc_ptr_use_to_c(env, static_cast<Omb_Absyn_Deref_e *>(r)->e, e->annot, nullptr);
      break;
    case Omb_Absyn_AggrMember_e::tag_value: member_to_c(env, e); break;
    case Omb_Absyn_AggrArrow_e::tag_value:
      consumed = true;
      arrow_to_c(env, e);
      break;
    case Omb_Absyn_Subscript_e::tag_value: {
      consumed = true;
      auto *s = static_cast<Omb_Absyn_Subscript_e *>(r);
      // The code tells what s->e1 has become: 0 means a pointer to the element, which still needs
      // a dereference, and 1 means the element itself. For other codes the subscript node stays.
      switch (Omb_Toc_ptr_use_to_c(env, s->e1, e->annot, s->e2)) {
        case 0: e->r = Omb_Toc_deref_exp_r(s->e1); break;
        case 1: e->r = s->e1->r; break;
        default: break;
      }
      break;
    }
    case Omb_Absyn_StmtExp_e::tag_value: Omb_Toc_stmt_to_c(env, static_cast<Omb_Absyn_StmtExp_e *>(r)->s); break;
    case Omb_Absyn_TagCheck_e::tag_value: tagcheck_to_c(env, e); break;
    // These forms should be gone before translation; reaching one is an internal error that ends
    // it, which is why no break follows.
    case Omb_Absyn_CompoundLit_e::tag_value: Omb_Toc_toc_impos("compoundlit");
    case Omb_Absyn_UnresolvedMem_e::tag_value: Omb_Toc_toc_impos("UnresolvedMem");
    case Omb_Absyn_Valueof_e::tag_value: Omb_Toc_toc_impos("valueof(-)");
    case Omb_Absyn_Asm_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_Asm_e *>(r);
      Omb_Toc_asm_iolist_types_toc(a->outputs);
      Omb_Toc_asm_iolist_types_toc(a->inputs);
      break;
    }
    case Omb_Absyn_Assert_e::tag_value: assert_to_c(env, e, old_type, static_cast<Omb_Absyn_Assert_e *>(r)); break;
    case Omb_Absyn_Assert_false_e::tag_value: e->r = Omb_Absyn_int_exp(Omb_Absyn_Signed, 0, 0)->r; break;
    default: Omb_Toc_toc_impos("exp_to_c: unknown expression form ", e);
  }
  if (skip_exit_check) return;
  // A check that no branch handled would vanish from the output without a trace, so this is
  // treated as an internal error.
  if (!consumed) Omb_Warn_impos_loc2(e->loc, "Toc did not examine an inserted check: ", e);
}
