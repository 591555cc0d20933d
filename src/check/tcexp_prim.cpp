// Expression checking, the primitive operators: arithmetic, bitwise, shift and comparison operators, logical not, numelts and tagof, with the conversions they insert.
#include "tcexp_parts.h"

#include "evexp.h"
#include "kinds.h"
#include "list.h"
#include "solverif.h"
#include "subtype.h"
#include "tcutil.h"
#include "unify.h"

namespace {

// False for anything that is not an integer type, so a floating-point result never selects an
// unsigned operator.
bool unsigned_int(type_t t) {
  auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(t));
  return ic != nullptr && ic->sign == Omb_Absyn_Unsigned;
}

// The type of a unary operator's result, or a shift's, computed on the
// operand e as C computes it, after the integer promotions. A tag type stands
// for one value, which the operator does not keep: the result is an unsigned
// int. A char or short gives int, unless the context wants the operand's own
// type, to which it converts the result back anyway.
type_t promoted(type_t *topt, exp_t e) {
  // This comes before the type is read, because a bit-field operand may be cast to int here and
  // its type changes with it.
  Omb_Tcexp_promote_bitfield(e);
  type_t t = Omb_check_null(e->topt);
  type_t c = Omb_Absyn_compress(t);
  if (Omb_Absyn_app_con<Omb_Absyn_TagCon>(c) != nullptr) return Omb_Absyn_uint_type;
  auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(c);
  if (ic == nullptr || (ic->size != Omb_Absyn_Char_sz && ic->size != Omb_Absyn_Short_sz)) return t;
  // With a char operand, an expected char keeps the result a char, while an expected int does not
  // unify with it and the result becomes int. The test is a unification, so it can also solve a
  // variable in the expected type.
  if (topt != nullptr && *topt != nullptr && Omb_Unify_unify(*topt, t)) return t;
  return Omb_Absyn_sint_type;
}

// Pointer arithmetic moves by the size of an element, so the element type's kind has to show that
// it is not abstract.
bool abstract_elt(type_t elt) { return !Omb_Kinds_kind_leq(Omb_Tcutil_type_kind(elt), Omb_Kinds_mk); }

// Hands the solver the equality of a constraint-variable bound with a constant bound.
bool constrain_bound(seg_t loc, ptrbound_t b, type_t constant) {
  return Omb_SolverIf_add_constraint(
             loc, Omb_SolverIf_equality_constraint(Omb_Tcutil_ptrbnd_cvar_equivalent(b), constant)) != 0;
}

// Either direction is enough, since neither operand of a comparison or difference is the target of
// the other.
bool elts_coercible(seg_t loc, type_t a, type_t b) {
  return Omb_Subtype_coercible_exact(loc, a, b) != Omb_Absyn_Coerce_unknown ||
         Omb_Subtype_coercible_exact(loc, b, a) != Omb_Absyn_Coerce_unknown;
}

bool box_kind(type_t t) { return Omb_Tcutil_type_kind(t)->kind == Omb_Absyn_BoxKind; }

// A struct, union or tuple value, or no value at all (t compressed): no
// operand of a comparison in C.
bool not_comparable(type_t t) {
  return Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t) != nullptr || Omb_Absyn_is<Omb_Absyn_AnonAggrType>(t) ||
         Omb_Absyn_app_con<Omb_Absyn_VoidCon>(t) != nullptr;
}

// Expects t compressed, since the pointer test looks only at the outermost node. A constant
// element count, or any count where valueof is allowed, is accepted, and so is a pointer without a
// static count.
void tc_numelts(Tenv *te, seg_t loc, type_t t) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t);
  if (p == nullptr) {
    Omb_Warn_err2(loc, "numelts requires pointer type, not ", t);
    return;
  }
  if (Omb_Tcutil_is_cvar_type(p->bounds)) {
    // The solver's answer does not matter here.
    constrain_bound(loc, p->bounds, Omb_Absyn_fatconst());
    // The bound is still a constraint variable, so there is no count expression to examine yet.
    return;
  }
  exp_opt_t b = Omb_Tcutil_get_bounds_exp(Omb_Absyn_fat_bound_type, p->bounds);
  if (b != nullptr && !Omb_Evexp_c_can_eval(b) && !te->allow_valueof)
    Omb_Warn_err2(loc, "cannot use numelts on a pointer with abstract bounds");
}

// Builds a pattern pointer that is not nullable, has one element and no zero terminator, but
// leaves the element type and region as fresh variables. Coercing the operand to the pattern
// checks the fixed parts and fills in the open ones, which the later checks read.
void tc_tagof(Tenv *te, seg_t loc, type_t t) {
  PtrInfo s = Omb_Tcexp_fresh_pointer_type(te);
  s.nullable = Omb_Absyn_false_type;
  s.bounds = Omb_Absyn_bounds_one();
  s.zero_term = Omb_Absyn_false_type;
  type_t st = Omb_Absyn_pointer_type(s.elt_type, s.elt_tq, s.rgn, s.nullable, s.bounds, s.zero_term, s.ptrloc,
                                     s.autoreleased, s.aqual);
  if (!Omb_Tcutil_is_pointer_type(t) || Omb_Subtype_coercible_exact(loc, t, st) == Omb_Absyn_Coerce_unknown) {
    Omb_Warn_err2(loc, "expecting @thin@numelts(1)@nozeroterm pointer type but found ", t);
    return;
  }
  // Only after the coercion does this variable stand for the operand's element type.
  type_t elt = Omb_Absyn_compress(s.elt_type);
  if (Omb_Absyn_app_con<Omb_Absyn_DatatypeCon>(elt) == nullptr &&
      Omb_Absyn_app_con<Omb_Absyn_DatatypeFieldCon>(elt) == nullptr)
    Omb_Warn_err2(loc, "expecting pointer to datatype but found ", elt);
  // Reading the tag goes through the pointer, so its region must be accessible at this point.
  Omb_Tcenv_check_effect_accessible(te, loc, s.rgn);
}

// Equality tests and operators that are already unsigned come back unchanged.
primop_t unsigned_cmp(primop_t p) {
  switch (p) {
    case Omb_Absyn_Gt: return Omb_Absyn_UGt;
    case Omb_Absyn_Lt: return Omb_Absyn_ULt;
    case Omb_Absyn_Gte: return Omb_Absyn_UGte;
    case Omb_Absyn_Lte: return Omb_Absyn_ULte;
    default: return p;
  }
}

bool unsigned_or_pointer(exp_t e) {
  type_t t = Omb_Absyn_compress(Omb_check_null(e->topt));
  return unsigned_int(t) || Omb_Absyn_is<Omb_Absyn_PointerType>(t);
}

}  // namespace

// ---------------------------------------------------------------------------
// Operators by number of operands

type_t Omb_Tcexp_tcPrimop(Tenv *te, seg_t loc, type_t *topt, primop_t *p, list_t<exp_t> es) {
  // Unary minus passes the expected type on, so that a literal takes it.
  if (*p == Omb_Absyn_Minus && es != nullptr && es->tl == nullptr) {
    // Handled before the general loop, which checks operands without an expected type. A minus
    // with two operands is left to that loop and the binary checker.
    exp_t e = es->hd;
    type_t t = Omb_Tcexp_tcExp(te, topt, e);
    if (!Omb_Tcutil_is_numeric(e)) {
      Omb_Warn_err2(e->loc, "expecting numeric type but found ", t);
      return t;
    }
    return promoted(topt, e);
  }
  // Every operand gets its type here, from left to right; the checkers called below read those
  // types and do not check the operands again.
  for (list_t<exp_t> l = es; l; l = l->tl) Omb_Tcexp_tcExp(te, nullptr, l->hd);
  switch (Omb_List_length(es)) {
    case 0: return Omb_Tcexp_expr_err(te, loc, topt, "primitive operator has 0 arguments");
    case 1: return Omb_Tcexp_tcUnPrimop(te, loc, topt, *p, es->hd);
    case 2: return Omb_Tcexp_tcBinPrimop(te, loc, topt, p, es->hd, es->tl->hd);
    default: return Omb_Tcexp_expr_err(te, loc, topt, "primitive operator has > 2 arguments");
  }
}

// Needs the operand's type to be set already. After a wrong operand of plus, minus or complement,
// the operand's own type is returned so that checking can go on.
type_t Omb_Tcexp_tcUnPrimop(Tenv *te, seg_t loc, type_t *topt, primop_t p, exp_t e) {
  type_t t = Omb_Absyn_compress(Omb_check_null(e->topt));
  switch (p) {
    case Omb_Absyn_Plus:
    case Omb_Absyn_Minus:
      if (!Omb_Tcutil_is_numeric(e)) {
        Omb_Warn_err2(loc, "expecting numeric type but found ", t);
        return Omb_check_null(e->topt);
      }
      return promoted(topt, e);
    case Omb_Absyn_Not:
      Omb_Tcexp_check_contains_assign(e);
      if (!Omb_Tcutil_coerce_to_bool(e)) Omb_Warn_err2(loc, "expecting integral or * type but found ", t);
      // Logical not gives an int whatever the operand's type, as in C.
      return Omb_Absyn_sint_type;
    case Omb_Absyn_Bitnot:
      if (!Omb_Tcutil_is_integral(e)) {
        Omb_Warn_err2(loc, "expecting integral type but found ", t);
        return Omb_check_null(e->topt);
      }
      return promoted(topt, e);
    case Omb_Absyn_Numelts: tc_numelts(te, loc, t); return Omb_Absyn_uint_type;
    case Omb_Absyn_Tagof: tc_tagof(te, loc, t); return Omb_Absyn_uint_type;
    default: Omb_Warn_impos_loc2(loc, "Non-unary primop");
  }
}

// The operator is passed by address because signedness is known only once the operands have been
// converted. Division, remainder and ordering may be replaced by their unsigned forms.
type_t Omb_Tcexp_tcBinPrimop(Tenv *te, seg_t loc, type_t *topt, primop_t *p, exp_t e1, exp_t e2) {
  switch (*p) {
    case Omb_Absyn_Plus: return Omb_Tcexp_tcPlus(te, e1, e2);
    case Omb_Absyn_Times: return Omb_Tcexp_tcArithBinop(te, e1, e2, Omb_Tcutil_is_numeric);
    case Omb_Absyn_Minus: return Omb_Tcexp_tcMinus(te, topt, e1, e2);
    case Omb_Absyn_Div:
    case Omb_Absyn_UDiv: {
      type_t t = Omb_Tcexp_tcArithBinop(te, e1, e2, Omb_Tcutil_is_numeric);
      // The common type decides, not either operand alone: an unsigned int divided by an int has
      // an unsigned common type and becomes UDiv, while two ints keep Div.
      if (unsigned_int(t)) *p = Omb_Absyn_UDiv;
      return t;
    }
    case Omb_Absyn_Mod:
    case Omb_Absyn_UMod: {
      // The integral predicate keeps floating-point operands out, which division accepts.
      type_t t = Omb_Tcexp_tcArithBinop(te, e1, e2, Omb_Tcutil_is_integral);
      if (unsigned_int(t)) *p = Omb_Absyn_UMod;
      return t;
    }
    case Omb_Absyn_Bitand:
    case Omb_Absyn_Bitor:
    case Omb_Absyn_Bitxor: return Omb_Tcexp_tcArithBinop(te, e1, e2, Omb_Tcutil_is_integral);
    case Omb_Absyn_Bitlshift:
    case Omb_Absyn_Bitlrshift:
      // The result has the left operand's promoted type: shifts need no
      // common type.
      if (!Omb_Tcutil_is_integral(e1))
        return Omb_Tcexp_expr_err(te, e1->loc, nullptr, "type ", Omb_check_null(e1->topt),
                                  " cannot be used with << or >>");
      if (!Omb_Tcutil_is_integral(e2))
        return Omb_Tcexp_expr_err(te, e2->loc, nullptr, "type ", Omb_check_null(e2->topt),
                                  " cannot be used with << or >>");
      // The right operand has no influence on the type: a char shifted by a long gives an int when
      // no type is expected.
      return promoted(topt, e1);
    case Omb_Absyn_Eq:
    case Omb_Absyn_Neq: return Omb_Tcexp_tcCmpBinop(te, loc, e1, e2);
    case Omb_Absyn_Gt:
    case Omb_Absyn_Lt:
    case Omb_Absyn_Gte:
    case Omb_Absyn_Lte:
    case Omb_Absyn_UGt:
    case Omb_Absyn_ULt:
    case Omb_Absyn_UGte:
    case Omb_Absyn_ULte: {
      type_t t = Omb_Tcexp_tcCmpBinop(te, loc, e1, e2);
      // Tested after the comparison check, so that the casts it inserted count. For an int i and
      // an unsigned u, i < u converts i and becomes ULt; with 32-bit ints, -1 < 1u then compares
      // 4294967295 with 1 and is false. Pointers are ordered as unsigned values too.
      if (unsigned_or_pointer(e1) || unsigned_or_pointer(e2)) *p = unsigned_cmp(*p);
      return t;
    }
    default: Omb_Warn_impos2("bad binary primop");
  }
}

// ---------------------------------------------------------------------------
// Arithmetic operands

type_t Omb_Tcexp_tcArithBinop(Tenv *te, exp_t e1, exp_t e2, int (*pred)(exp_t)) {
  // The first operand that fails the predicate ends the check with one error, and no conversion is
  // put on either operand.
  if (!pred(e1))
    return Omb_Tcexp_expr_err(te, e1->loc, nullptr, "type ", Omb_check_null(e1->topt), " cannot be used here");
  if (!pred(e2))
    return Omb_Tcexp_expr_err(te, e2->loc, nullptr, "type ", Omb_check_null(e2->topt), " cannot be used here");
  return Omb_Tcexp_arith_convert(te, e1, e2);
}

type_t Omb_Tcexp_arith_convert(Tenv *, exp_t e1, exp_t e2) {
  // Both promotions precede the computation of the common type, which must see the promoted types.
  // For an int and a double that type is double, and the int operand is cast to it.
  Omb_Tcexp_promote_bitfield(e1);
  Omb_Tcexp_promote_bitfield(e2);
  type_t t = Omb_Tcutil_max_arithmetic_type(Omb_check_null(e1->topt), Omb_check_null(e2->topt));
  Omb_Tcutil_unchecked_cast(e1, t, Omb_Absyn_Coerce_none);
  Omb_Tcutil_unchecked_cast(e2, t, Omb_Absyn_Coerce_none);
  return t;
}

booltype_t Omb_Tcexp_relqual(type_t t) {
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t))) return p->autoreleased;
  return Omb_Absyn_false_type;
}

// ---------------------------------------------------------------------------
// Addition, subtraction and comparison

type_t Omb_Tcexp_tcPlus(Tenv *te, exp_t e1, exp_t e2) {
  // Only the left operand is looked at for a pointer; anything else goes to the arithmetic path,
  // where both operands must be numeric.
  type_t t1 = Omb_Absyn_compress(Omb_check_null(e1->topt));
  type_t t2 = Omb_Absyn_compress(Omb_check_null(e2->topt));
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t1);
  if (p == nullptr) return Omb_Tcexp_tcArithBinop(te, e1, e2, Omb_Tcutil_is_numeric);
  // This check and the two after it report and carry on, so one addition can give several errors
  // and still receives a pointer type.
  if (abstract_elt(p->elt_type)) Omb_Warn_err2(e1->loc, "can't do arithmetic on abstract pointer type");
  if (Omb_Tcutil_is_noalias_pointer(Omb_Tcenv_curr_aquals_bounds(te), t1, 1))
    Omb_Warn_err2(e1->loc, "can't do arithmetic on unique pointer");
  if (!Omb_Tcutil_coerce_sint_type(e2)) Omb_Warn_err2(e2->loc, "expecting int but found ", t2);
  // A bound not yet known is asked to be fat, since the pointer is about to move. The expression
  // is cast to the fat type below whether or not the solver agrees.
  if (Omb_Tcutil_is_cvar_type(p->bounds)) {
    if (!constrain_bound(e1->loc, p->bounds, Omb_Absyn_fatconst()))
      Omb_Warn_err2(e1->loc, "Unable to determine bound on pointer type ", t1);
  } else {
    exp_opt_t b = Omb_Tcutil_get_bounds_exp(Omb_Absyn_fat_bound_type, p->bounds);
    // A fat pointer moves within its own bounds.
    if (b == nullptr) return t1;
    if (Omb_Tcutil_force_type2bool(0, p->zero_term)) {
      // The value means something only when the evaluation is known. A thin, zero-terminated
      // pointer with a count of 1 gets the warning; a count of 4 does not.
      uint_eval_t n = Omb_Evexp_eval_const_uint_exp(b);
      if (n.known && n.value == 1)
        Omb_Warn_warn2(e1->loc, "pointer arithmetic on thin, zero-terminated pointer may be expensive.");
    }
  }
  // Once moved, a pointer no longer has the static count of its type, so the result carries its
  // bounds with it. It is also nullable; element type, region, zero termination and aliasing are
  // taken over from the operand.
  type_t fat = Omb_Absyn_pointer_type(p->elt_type, p->elt_tq, p->rgn, Omb_Absyn_true_type, Omb_Absyn_fat_bound_type,
                                      p->zero_term, nullptr, p->autoreleased, p->aqual);
  Omb_Tcutil_unchecked_cast(e1, fat, Omb_Absyn_Coerce_convert);
  return fat;
}

// Covers three shapes: a left operand that is no pointer, a pointer minus an integer, and the
// difference of two pointers. The expected type matters only for the second, where it decides
// between a pointer and an integer result.
type_t Omb_Tcexp_tcMinus(Tenv *te, type_t *topt, exp_t e1, exp_t e2) {
  type_t t1 = Omb_Absyn_compress(Omb_check_null(e1->topt));
  type_t t2 = Omb_Absyn_compress(Omb_check_null(e2->topt));
  auto *p1 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t1);
  auto *p2 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t2);
  if (p1 == nullptr) {
    // The cast must come first, because the arithmetic check reads the type of e2 and would
    // otherwise meet a pointer.
    if (p2 != nullptr) Omb_Tcutil_unchecked_cast(e2, Omb_Absyn_sint_type, Omb_Absyn_Coerce_convert);
    return Omb_Tcexp_tcArithBinop(te, e1, e2, Omb_Tcutil_is_numeric);
  }
  if (p2 == nullptr) {
    // What is subtracted from a pointer must be an integer, as for addition.
    if (!Omb_Tcutil_is_integral(e2)) Omb_Warn_err2(e2->loc, "expecting int but found ", t2);
    // With no expected type, or an expected pointer, the result stays a pointer. Unlike addition,
    // a thin pointer is not converted to a fat one here: it is an error unless its bound is still
    // open and can be made fat.
    if (topt == nullptr || Omb_Tcutil_is_pointer_type(*topt)) {
      if (!Omb_Tcutil_is_fat_pointer_type(t1)) {
        if (!Omb_Tcutil_is_cvar_type(p1->bounds) || !constrain_bound(e1->loc, p1->bounds, Omb_Absyn_fatconst()))
          Omb_Warn_err2(e1->loc, "Expected fat pointer type but got ", t1);
      }
      return t1;
    }
    // An expected type that is no pointer asks for a number, which is computed from a thin
    // pointer.
    if (Omb_Tcutil_is_fat_pointer_type(t1)) Omb_Warn_err2(e1->loc, "Expected thin pointer type but got ", t1);
    if (Omb_Tcutil_is_cvar_type(p1->bounds) && !constrain_bound(e1->loc, p1->bounds, Omb_Absyn_thinconst()))
      Omb_Warn_err2(e1->loc, "Expected thin pointer type but got ", t1);
    // Both sides become ints, so the subtraction is not scaled by the element size: for a pointer
    // at 1000 to 4-byte elements, subtracting 1 gives 999, not 996.
    Omb_Tcutil_unchecked_cast(e1, Omb_Absyn_sint_type, Omb_Absyn_Coerce_convert);
    Omb_Tcutil_unchecked_cast(e2, Omb_Absyn_sint_type, Omb_Absyn_Coerce_convert);
    return Omb_Absyn_sint_type;
  }
  if (!elts_coercible(e1->loc, p1->elt_type, p2->elt_type))
    Omb_Tcexp_err_and_explain(e1->loc, "pointer arithmetic on values of different ", "types (", t1, " != ", t2, ")");
  if (abstract_elt(p1->elt_type)) Omb_Warn_err2(e1->loc, "can't perform arithmetic on abstract pointer type");
  if (Omb_Tcutil_is_noalias_pointer(Omb_Tcenv_curr_aquals_bounds(te), t1, 1))
    Omb_Warn_err2(e1->loc, "can't perform arithmetic on unique pointer");
  // Two fat or two thin pointers are left as they are; only a mixed pair needs a conversion.
  bool fat1 = Omb_Tcutil_is_fat_pointer_type(t1) != 0, fat2 = Omb_Tcutil_is_fat_pointer_type(t2) != 0;
  if (fat1 != fat2) {
    // The difference of a fat and a thin pointer is taken between thin ones.
    exp_t fe = fat1 ? e1 : e2;
    Omb_Absyn_PointerType *fp = fat1 ? p1 : p2;
    // The thin type keeps the fat pointer's element type, region, alias qualifier and autoreleased
    // flag, so the cast changes only its representation and drops zero termination.
    type_t thin = Omb_Absyn_star_type(fp->elt_type, fp->rgn, fp->aqual, Omb_Absyn_empty_tqual(0), Omb_Absyn_false_type,
                                      Omb_Tcexp_relqual(fe->topt));
    Omb_Tcutil_unchecked_cast(fe, thin, Omb_Absyn_Coerce_convert);
  }
  return Omb_Absyn_sint_type;
}

// Tries the cases from the most specific to the most general, and the first that applies decides.
// Every accepted comparison has type int; a refused one gets a wildcard type, so that the
// enclosing expression can still be checked.
type_t Omb_Tcexp_tcCmpBinop(Tenv *te, seg_t loc, exp_t e1, exp_t e2) {
  type_t t1 = Omb_Absyn_compress(Omb_check_null(e1->topt));
  type_t t2 = Omb_Absyn_compress(Omb_check_null(e2->topt));
  if (Omb_Tcutil_is_numeric(e1) && Omb_Tcutil_is_numeric(e2)) {
    // Only the casts on the operands are wanted here; the common type is not the type of the
    // comparison.
    Omb_Tcexp_arith_convert(te, e1, e2);
    return Omb_Absyn_sint_type;
  }
  if (box_kind(t1) && box_kind(t2)) {
    // A literal zero compared with a pointer is turned into a null of that pointer's type, before
    // coercion could treat it as a number. The second operand is tried only when the first is no
    // such zero.
    if (Omb_Tcutil_zero_to_null(t2, e1) || Omb_Tcutil_zero_to_null(t1, e2)) return Omb_Absyn_sint_type;
    coercion_kind_t c = Omb_Subtype_coercible(loc, t1, t2);
    if (c != Omb_Absyn_Coerce_unknown) {
      // The cast goes on the operand that coerces, to the other one's type; the opposite direction
      // is tried only after this one fails.
      Omb_Tcutil_unchecked_cast(e1, t2, c);
      return Omb_Absyn_sint_type;
    }
    c = Omb_Subtype_coercible(loc, t2, t1);
    if (c != Omb_Absyn_Coerce_unknown) {
      Omb_Tcutil_unchecked_cast(e2, t1, c);
      return Omb_Absyn_sint_type;
    }
  }
  // Any two region handles may be compared, whatever regions they belong to, and neither is cast.
  if (Omb_Absyn_app_con<Omb_Absyn_RgnHandleCon>(t1) != nullptr &&
      Omb_Absyn_app_con<Omb_Absyn_RgnHandleCon>(t2) != nullptr)
    return Omb_Absyn_sint_type;
  auto *p1 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t1);
  auto *p2 = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t2);
  // Reached when neither pointer coerces whole to the other, for instance because their qualifiers
  // differ; related element types are then enough, and no cast is inserted.
  if (p1 != nullptr && p2 != nullptr && elts_coercible(loc, p1->elt_type, p2->elt_type)) return Omb_Absyn_sint_type;
  // C compares scalars only: two structs, unions, tuples or void values of
  // one type are no operands of a comparison, although one coerces to the other.
  if (not_comparable(t1) || not_comparable(t2)) {
    // Must stand before the general coercions below, which would accept two structs of one type.
    // When neither side coerces, control goes on to the last error, which also explains the
    // mismatch.
    if (Omb_Subtype_coercible(loc, t1, t2) != Omb_Absyn_Coerce_unknown ||
        Omb_Subtype_coercible(loc, t2, t1) != Omb_Absyn_Coerce_unknown) {
      Omb_Warn_err2(loc, "comparison not allowed between ", t1, " and ", t2);
      return Omb_Absyn_wildtyp(Omb_Tcenv_lookup_opt_type_vars(te));
    }
  }
  // The last attempt, for operands that were not both of box kind; the direction that succeeds
  // again decides which operand is cast.
  coercion_kind_t c = Omb_Subtype_coercible(loc, t1, t2);
  if (c != Omb_Absyn_Coerce_unknown) {
    Omb_Tcutil_unchecked_cast(e1, t2, c);
    return Omb_Absyn_sint_type;
  }
  c = Omb_Subtype_coercible(loc, t2, t1);
  if (c != Omb_Absyn_Coerce_unknown) {
    Omb_Tcutil_unchecked_cast(e2, t1, c);
    return Omb_Absyn_sint_type;
  }
  Omb_Tcexp_err_and_explain(loc, "comparison not allowed between ", t1, " and ", t2);
  return Omb_Absyn_wildtyp(Omb_Tcenv_lookup_opt_type_vars(te));
}
